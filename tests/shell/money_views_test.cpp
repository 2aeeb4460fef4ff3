/*
 * Checks that a gold label formats a saved amount and follows it only while its object is active.
 * LabelOf pairs each view class with its text component, so one typed test covers both. The label
 * is wired while hidden, then shown, changed, hidden and shown again.
 */
#include "shell/money_views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/money.h"
#include "persistence/saved_value_fixture.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

// Both gold labels share their behaviour; every case runs for each.
template <typename View>
struct LabelOf;
template <>
struct LabelOf<Ui::GoldView> {
    using type = Platform::Text;
};
template <>
struct LabelOf<Ui::GoldWorldTextView> {
    using type = Platform::TextRenderer;
};

template <typename View>
class GoldLabelTest : public SavedValueTesting::SavedValueTest {};
using GoldLabelTypes = ::testing::Types<Ui::GoldView, Ui::GoldWorldTextView>;
TYPED_TEST_SUITE(GoldLabelTest, GoldLabelTypes);

TYPED_TEST(GoldLabelTest, ShowsCompactAmountAndFollowsChangesWhileShown) {
    auto* gold = this->template MakeSaved<DataManager::MoneyStoreObject>("Gold", 1234567.0);
    Platform::GameObject* go = this->scene().CreateObject("GoldLabel");
    // Stays inactive until target and textView are set, since activation is what subscribes and
    // draws the first text.
    go->SetActive(false);
    auto* label = go->template AddComponent<typename LabelOf<TypeParam>::type>();
    auto* view = go->template AddComponent<TypeParam>();
    view->target = gold;
    view->textView = label;
    std::vector<std::string> slotSaw;
    view->onGoldChanged.AddListener([&] { slotSaw.push_back(label->text); });

    go->SetActive(true);
    // The decimal is cut, not rounded: 1234567 / 1000 is 1234.567, shown as 1234.5K, while 999999
    // below is still written in full.
    EXPECT_EQ(label->text, "1234.5K");
    EXPECT_TRUE(slotSaw.empty());

    gold->SetMoney(999999);
    EXPECT_EQ(label->text, "999999");
    // The slot runs before the refresh, once per saved-value change.
    EXPECT_EQ(slotSaw, (std::vector<std::string>{"1234.5K"}));

    go->SetActive(false);
    gold->SetMoney(5);
    EXPECT_EQ(label->text, "999999");
    EXPECT_EQ(slotSaw.size(), 1u);
    EXPECT_FALSE(gold->OnDataObjectChanged.HasSubscribers());

    // Activation reads the current value, so the 5 set while hidden appears without another
    // change.
    go->SetActive(true);
    EXPECT_EQ(label->text, "5");
}

}  // namespace
