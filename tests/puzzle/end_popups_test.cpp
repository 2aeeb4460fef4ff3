// End-of-level popups: what they show, and that each choice is answered once.
#include "puzzle/end_popups.h"

#include <gtest/gtest.h>

#include "persistence/saved_value_fixture.h"
#include "platform/ui.h"
#include "services/ads_controller.h"
#include "shell/text_localize.h"

namespace {

// Fixture that wires both popups to saved values and bare text objects, so a test can set a level
// index and gold amounts, press the popup's own handlers and read the texts back. Callbacks are
// passed to Open for each showing, and a showing ends either with a choice or with Close. No ads
// controller and no coin spawner are attached here; a test that wants the ad gate sets it itself.
class EndPopupsTest : public SavedValueTesting::SavedValueTest {
  protected:
    EndPopupsTest() {
        gold = MakeSaved<DataManager::MoneyStoreObject>("Gold", 0.0);
        goldInLevel = MakeSaved<DataManager::MoneyStoreObject>("GoldInLevel", 0.0);
        levelIndex = MakeSaved<DataManager::SavedDataIntObject>("LevelIndex", 0);
        showAdsFrom = MakeSaved<DataManager::SavedDataIntObject>("LevelIndexToShowAds", 3);
        // Level indices count from zero, so index 4 is the level the player sees as level 5.
        requireLevel = MakeSaved<DataManager::SavedDataIntObject>("RequireLevelIndexToGetPet", 4);
        Platform::GameObject* go = scene().CreateObject("Result");
        result = go->AddComponent<Ui::PopupGameResult>();
        result->goldInLevel = goldInLevel;
        result->goldData = gold;
        result->levelIndex = levelIndex;
        result->levelIndexToShowAds = showAdsFrom;
        result->requireLevelIndexToGetPet = requireLevel;
        result->doubleBonusView = go->CreateChild("Bonus")->AddComponent<Platform::Text>();
        result->requireLevelMessageView = go->CreateChild("Message")->AddComponent<Platform::Text>();
        result->groupRequireLevel = go->CreateChild("RequireLevel");
        result->groupLeaderboard = go->CreateChild("Leaderboard");
        auto* message = Platform::Assets::Create<Localization::TextLocalizeData>("require");
        // The placeholder stands twice on purpose: replacing only its first occurrence would leave
        // a visible {0} in the text.
        message->data = {{Localization::SystemLanguage::English, "Pets from level {0}! Reach {0}."}};
        result->requireLevelMessage = message;
        // Both popups start inactive, so whatever a test sees showing was opened by that test.
        go->SetActive(false);
        gameOver = scene().CreateObject("GameOver")->AddComponent<Ui::PopupGameOver>();
        gameOver->gameObject()->SetActive(false);
    }

    DataManager::MoneyStoreObject *gold = nullptr, *goldInLevel = nullptr;
    DataManager::SavedDataIntObject *levelIndex = nullptr, *showAdsFrom = nullptr, *requireLevel = nullptr;
    Ui::PopupGameResult* result = nullptr;
    Ui::PopupGameOver* gameOver = nullptr;
};

TEST_F(EndPopupsTest, ResultShowsTheLevelGoldAndThePetRequirement) {
    struct Case {
        int level;
        double levelGold;
        const char* shown;
        bool locked;
    } cases[] = {{3, 45, "+45", true}, {4, 45, "+45", false}, {0, 0, "+0", true}, {9, 4.5, "+4.5", false}};
    for (const auto& c : cases) {
        levelIndex->SetValue(c.level);
        goldInLevel->SetMoney(c.levelGold);
        int opened = 0;
        // The listener holds a reference to this pass's counter, so the one from the pass before
        // must go before the popup opens again; it would write to a variable that no longer
        // exists.
        result->onOpen.Clear();
        result->onOpen.AddListener([&] { ++opened; });
        result->Open(nullptr);
        EXPECT_EQ(result->doubleBonusView->text, c.shown);
        EXPECT_EQ(result->groupRequireLevel->ActiveSelf(), c.locked) << c.level;
        // The two groups share one place in the flow: exactly one of them is active after each
        // opening.
        EXPECT_EQ(result->groupLeaderboard->ActiveSelf(), !c.locked) << c.level;
        EXPECT_EQ(opened, 1);
        result->Close();
    }
    // The number comes from the required index plus one, not from the level being played: the last
    // case ran at index 9 and the text still says 5.
    EXPECT_EQ(result->requireLevelMessageView->text, "Pets from level 5! Reach 5.");
}

// Doubling adds the level's gold once more to the total and leaves the level's own amount alone.
// Starting at 100 with 45 earned, the first click gives 145, and the repeated click and the one
// after closing change nothing. Reopening shows +45 again and allows one more payment, which makes
// 190.
TEST_F(EndPopupsTest, DoubleRewardPaysTheLevelGoldAgainOncePerOpening) {
    goldInLevel->SetMoney(45);
    gold->SetMoney(100);
    result->Open(nullptr);
    result->ClickDoubleReward();
    EXPECT_DOUBLE_EQ(gold->Value(), 145) << "ten shares of 4.5, paid at once without a coin spawner";
    EXPECT_EQ(result->doubleBonusView->text, "+90") << "the line shows the doubled gold";
    result->ClickDoubleReward();  // a second reward notice, or a second showing
    EXPECT_DOUBLE_EQ(gold->Value(), 145);
    result->Close();
    result->ClickDoubleReward();  // closed: nothing to double
    EXPECT_DOUBLE_EQ(gold->Value(), 145);
    result->Open(nullptr);
    EXPECT_EQ(result->doubleBonusView->text, "+45") << "a new opening starts from the level's gold";
    result->ClickDoubleReward();
    EXPECT_DOUBLE_EQ(gold->Value(), 190) << "the next opening may double again";
}

// Levels 2 and 3 lie just below and exactly at the index 3 from which ads may show, and each is
// tried with and without a controller. In all four combinations the callback must have run by the
// time the clicks return, and the second click must find nothing left to run.
TEST_F(EndPopupsTest, NextRunsItsCallbackOnceWithOrWithoutTheAdGate) {
    auto* ads = Platform::Assets::Create<AdsManager::AdsController>("AdsController");
    for (bool gated : {false, true}) {
        result->adsController = gated ? ads : nullptr;
        for (int level : {2, 3}) {
            levelIndex->SetValue(level);
            int next = 0;
            result->Open([&] { ++next; });
            result->ClickNext();
            result->ClickNext();
            EXPECT_FALSE(result->Showing());
            EXPECT_EQ(next, 1) << "level " << level << (gated ? " gated" : "");
        }
    }
}

// The first press decides and later ones are ignored, whichever button they come from: watched,
// cancel, watched gives one revive and no reload. The callback still finds the popup open; it
// closes only afterwards.
TEST_F(EndPopupsTest, GameOverRunsTheChosenCallbackBeforeClosingAndOnlyOnce) {
    struct Case {
        bool watched;
        std::vector<int> presses;  // 0: cancel, 1: watched
        int revives, reloads;
    } cases[] = {{true, {1}, 1, 0}, {false, {0}, 0, 1}, {true, {1, 0, 1}, 1, 0}, {false, {0, 1}, 0, 1}};
    for (const auto& c : cases) {
        int revives = 0, reloads = 0;
        // Starts false, so the check below fails both when the popup closed too early and when no
        // callback ran at all.
        bool showingDuringCallback = false;
        gameOver->Open(
            [&] {
                ++revives;
                showingDuringCallback = gameOver->Showing();
            },
            [&] {
                ++reloads;
                showingDuringCallback = gameOver->Showing();
            });
        for (int p : c.presses) p ? gameOver->OnWatchedAds() : gameOver->PressCancel();
        EXPECT_EQ(revives, c.revives);
        EXPECT_EQ(reloads, c.reloads);
        EXPECT_TRUE(showingDuringCallback);
        EXPECT_FALSE(gameOver->Showing());
    }
}

}  // namespace
