/*
 * Checks that views bound to a saved integer follow its change event while active and let go of it
 * when hidden or destroyed. A change made on the saved value reaches the label through that event,
 * while a write through NumberStore also refreshes its own label directly. Becoming active both
 * subscribes and refreshes, so changes missed while hidden are caught up. For this reason the
 * objects are wired while inactive and activated last.
 */
#include "shell/value_views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/saved_value_fixture.h"
#include "platform/ui.h"

namespace {

using DataManager::SavedDataIntObject;
using Ui::NumberStore;
using Ui::SavedIntObjectView;

class NumberViewTest : public SavedValueTesting::SavedValueTest {
  protected:
    NumberViewTest() { uses = MakeSaved<SavedDataIntObject>("ShuffleUses", 2); }

    // A booster button: the counter view with its label and advertisement marker.
    NumberStore* MakeBooster(bool active) {
        Platform::GameObject* button = scene().CreateObject("Booster");
        // Held inactive while its references are filled in, so the first refresh finds the label,
        // marker and value already set.
        button->SetActive(false);
        label = button->CreateChild("Count")->AddComponent<Platform::Text>();
        adsIcon = button->CreateChild("Ads");
        auto* view = button->AddComponent<NumberStore>();
        view->textView = label;
        view->adsIcon = adsIcon;
        view->valueStore = uses;
        button->SetActive(active);
        return view;
    }

    SavedDataIntObject* uses = nullptr;
    Platform::Text* label = nullptr;
    Platform::GameObject* adsIcon = nullptr;
};

TEST_F(NumberViewTest, CountShowsNumberOrAdvertisementMarker) {
    NumberStore* booster = MakeBooster(true);
    EXPECT_EQ(label->text, "2");
    EXPECT_FALSE(adsIcon->ActiveSelf());

    struct Case {
        int count;
        bool ads;
        const char* text;
    };
    // Only a count of exactly 0 brings up the advertisement marker. A negative count shows neither
    // marker nor number, and positive counts show the number alone.
    for (const Case& c :
         {Case{0, true, ""}, Case{-1, false, ""}, Case{1, false, "1"}, Case{12, false, "12"}}) {
        uses->SetValue(c.count);  // through the saved value: the view follows its change event
        EXPECT_EQ(adsIcon->ActiveSelf(), c.ads) << c.count;
        EXPECT_EQ(label->text, c.text) << c.count;
    }
    booster->SetValue(5);
    EXPECT_EQ(booster->Value(), 5);
    EXPECT_EQ(uses->Value(), 5);
    EXPECT_EQ(label->text, "5");
}

TEST_F(NumberViewTest, HiddenViewIgnoresChangesUntilShownAgain) {
    NumberStore* booster = MakeBooster(true);
    booster->gameObject()->SetActive(false);
    uses->SetValue(0);
    EXPECT_EQ(label->text, "2");
    // The subscription is really gone, rather than the view receiving the event and ignoring it.
    EXPECT_EQ(uses->OnDataChanged.SubscriberCount(), 0u);

    // Writing through the view refreshes it directly, shown or not.
    booster->SetValue(7);
    EXPECT_EQ(label->text, "7");

    booster->gameObject()->SetActive(true);
    booster->gameObject()->SetActive(false);
    booster->gameObject()->SetActive(true);
    // Each activation must be matched by one unsubscription; subscribing without it would leave
    // several here after the toggling.
    EXPECT_EQ(uses->OnDataChanged.SubscriberCount(), 1u);
    uses->SetValue(0);
    EXPECT_TRUE(adsIcon->ActiveSelf());
}

TEST_F(NumberViewTest, DestroyedViewStopsListening) {
    NumberStore* booster = MakeBooster(true);
    Platform::Destroy(booster->gameObject());
    Frames(1);
    uses->SetValue(3);  // must not reach the destroyed view
    EXPECT_FALSE(uses->OnDataChanged.HasSubscribers());
}

TEST_F(NumberViewTest, CounterViewFeedsBothSlotsWithTheShiftedValue) {
    Platform::GameObject* go = scene().CreateObject("LevelLabel");
    go->SetActive(false);
    auto* view = go->AddComponent<SavedIntObjectView>();
    view->target = uses;
    // Added to the value before it is passed on: the stored 2 arrives as 3, and -1 arrives as 0.
    // The saved value itself is not altered.
    view->delta = 1;
    std::vector<std::string> seen;
    view->updateIntCallBack.AddListener([&](std::int32_t v) { seen.push_back("int " + std::to_string(v)); });
    view->updateStringCallBack.AddListener([&](std::string s) { seen.push_back("text " + s); });

    go->SetActive(true);
    uses->SetValue(-1);
    // Activation alone produces the first pair, the change produces the second, and the integer
    // slot is called before the text slot each time.
    EXPECT_EQ(seen, (std::vector<std::string>{"int 3", "text 3", "int 0", "text 0"}));

    go->SetActive(false);
    uses->SetValue(10);
    EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
