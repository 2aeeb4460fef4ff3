// A reference left empty at wiring: the player's log keeps its line, the slip names the object
// and the field, and the tests' own check can be held off where the gap is meant.
#include "platform/wiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/object.h"
#include "support/test_world.h"
#include "support/wiring_slips.h"

using namespace Platform;

namespace {

class Probe : public Component {
    TM_COMPONENT(Probe)
};

class WiringTest : public TestSupport::WorldTest {};

TEST_F(WiringTest, LogsTheLineAtItsLevelAndNamesObjectAndFieldToTheHandler) {
    auto* probe = scene().CreateObject("Panel")->AddComponent<Probe>();
    std::vector<std::string> told;
    // Setting a handler returns the one it replaces. It is put back before the first check because
    // the lambda holds `told` by reference and a failing ASSERT leaves the test at once.
    MissingReferenceHandler previous =
        SetMissingReferenceHandler([&](const std::string& owner, std::string_view field) {
            told.push_back(owner + "." + std::string(field));
        });
    // The entries are checked by index below, so anything logged while the object was built must
    // be gone first.
    logs.Clear();
    MissingReference(probe, "target");
    MissingReference(nullptr, "template", LogLevel::Error);
    SetMissingReferenceHandler(previous);

    ASSERT_EQ(logs.Entries().size(), 2u);
    EXPECT_EQ(logs.Entries()[0].level, LogLevel::Warning);
    EXPECT_EQ(logs.Entries()[0].text, "target cannot be null!");
    EXPECT_EQ(logs.Entries()[0].context, probe);
    EXPECT_EQ(logs.Entries()[1].level, LogLevel::Error);
    EXPECT_EQ(logs.Entries()[1].text, "template cannot be null!");
    EXPECT_EQ(logs.Entries()[1].context, nullptr);
    ASSERT_EQ(told.size(), 2u);
    // `told` joins owner and field with a dot, so the owner text has to end in the quoted object
    // name for `"Panel".target` to match.
    EXPECT_NE(told[0].find("Probe"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("\"Panel\".target"), std::string::npos) << told[0];
    EXPECT_EQ(told[1], "(no owner).template");
}

TEST_F(WiringTest, HeldSlipsAreRecordedInTheInnermostScopeOnly) {
    TestSupport::WiringSlips outer;
    {
        // Slips go to this scope until its closing brace. "first" therefore never reaches `outer`,
        // which records again from "second" on.
        TestSupport::WiringSlips inner;
        MissingReference(nullptr, "first");
        EXPECT_TRUE(inner.Saw("first"));
    }
    MissingReference(nullptr, "second");
    EXPECT_EQ(outer.Seen(), (std::vector<std::string>{"(no owner).second"}));
}

}  // namespace
