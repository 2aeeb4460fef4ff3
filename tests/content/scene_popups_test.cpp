// The popups a part of the scene builds from its registry: which lies on top follows the order
// they are built in, so that order must not depend on the order the linker met their files.
#include "scenes/scene_popups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/game_scene.h"

namespace {

// A part of its own, so the registrations here stay out of the game's.
struct TestPart {
    std::vector<std::string>* built = nullptr;
};
using TestPopup = Content::ScenePopup<TestPart>;

void BuildLater(Content::GameScene&, const TestPart& part) {
    part.built->push_back("PopupLater");
}
void BuildEarlier(Content::GameScene&, const TestPart& part) {
    part.built->push_back("PopupEarlier");
}
void TakeEarlier(std::vector<std::string>& args) {
    args.push_back("took");
}
std::string EarlierUsage() {
    return "  --earlier\n";
}

// Registered out of the order of their names, as two files may be met.
const TestPopup kLater("PopupLater", BuildLater);
const TestPopup kEarlier("PopupEarlier", BuildEarlier, TakeEarlier, EarlierUsage);

TEST(ScenePopups, ThePartBuildsItsPopupsInTheOrderOfTheirNamesWithTheirOwnFlags) {
    std::vector<std::string> built;
    Content::GameScene game;
    TestPopup::BuildAll(game, TestPart{&built});
    EXPECT_EQ(built, (std::vector<std::string>{"PopupEarlier", "PopupLater"}));

    std::vector<std::string> args;
    TestPopup::TakeAllOptions(args);  // a popup without flags is passed over
    EXPECT_EQ(args, std::vector<std::string>{"took"});
    EXPECT_EQ(TestPopup::AllUsage(), "  --earlier\n");
}

}  // namespace
