// The time challenge through the real app: offered with its hint, accepted and won (the prize in
// the gold and in the save before its double-gift popup is answered), run out and taken again
// after a watched advertisement, run out with the advertisement closed early and given up, and a
// level lost while the clock runs.
//
// The ad stand-in runs in lockstep with no failed loads, so every run sees the same frames.
#include "puzzle/time_challenge.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "level_fixture.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/ads_service.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "puzzle/stacking_store_view.h"
#include "rewards/popup_gift_double.h"
#include "scenes/game_content.h"
#include "scenes/puzzle_scene.h"
#include "scenes/time_challenge_scene.h"
#include "services/service_assets.h"
#include "shell/art_names.h"
#include "shell/text_localize.h"
#include "shell/ui_progress_bar.h"

using namespace Platform;
namespace Names = Content::AssetNames;
using GameComponents::CellView;
using GameComponents::ShowingModeEnum;

namespace {

// The first level that offers the challenge (a loop level of 36 tiles).
constexpr int kChallengeLevel = 6;

class TimeChallengeE2ETest : protected E2E::LockstepAds, public E2E::LevelGameTest {
  protected:
    DataManager::MoneyStoreObject* Gold() { return Asset<DataManager::MoneyStoreObject>(Names::kGold); }
    DataManager::SavedDataIntObject* PrizesWon() {
        return Asset<DataManager::SavedDataIntObject>(Content::ChallengeAssetNames::kGotPrizeCount);
    }
    GameComponents::TimeChallengeArea* Area() {
        return world().ActiveScene()->FindObjectOfType<GameComponents::TimeChallengeArea>();
    }
    bool Shows(const char* name) {
        GameObject* g = ui().FindObject(name, true);
        return g && g->ActiveInHierarchy();
    }
    std::string TimeText() {
        Text* t = ui().FindLabel("TimeText");
        return t ? t->text : "(no countdown)";
    }
    float BarPercent() {
        GameObject* g = ui().FindObject("TimeProgress", true);
        auto* bar = g ? g->GetComponent<Ui::UIProgressBar>() : nullptr;
        return bar ? bar->currentPercent : -1;
    }
    bool ClearBoard() {
        for (int guard = 0; guard < 300 && BoardCount() > 0; ++guard)
            if (!TapHelpful()) ui().Wait(5);
        return BoardCount() == 0;
    }

    // Presses the challenge button and accepts; returns the tiles the prize was counted from.
    int AcceptChallenge() {
        EXPECT_TRUE(Shows("ChallengeButton"));
        const int tiles = static_cast<int>(BoardCount());
        EXPECT_TRUE(ui().PressButton("ChallengeButton"));
        EXPECT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupConfirmChallenge"); }, 30));
        EXPECT_TRUE(ui().PressButton("AcceptButton"));
        EXPECT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupConfirmChallenge"); }, 30));
        EXPECT_EQ(Area()->ShowingMode(), ShowingModeEnum::Progress);
        return tiles;
    }
    bool WaitSecondChance() {
        return ui().WaitUntil([this] { return ui().IsOpen("PopupWantMoreTime"); }, 60 * 260);
    }

    void WatchAd() { LockstepAds::WatchAd(ui()); }
    void CancelAd() { LockstepAds::CancelAd(ui()); }
};

TEST_F(TimeChallengeE2ETest, OfferedFromItsLevelWithAHintAndNotBefore) {
    StartAtLevel(kChallengeLevel - 1);
    EXPECT_FALSE(Shows("ChallengeButton"));
    StartAtLevel(kChallengeLevel);
    EXPECT_TRUE(Shows("ChallengeButton"));
    EXPECT_TRUE(ui().FindObject("ChallengeButton")->Find("Hint")->ActiveInHierarchy());
    EXPECT_TRUE(ui().ShowsText("Beat the clock for gold!"));
    {
        // Under the tray rather than over it, and drawn under every popup and its dim layer.
        ui().Wait(2);
        auto* hint = ui().FindObject("ChallengeButton")->Find("Hint")->GetComponent<RectTransform>();
        const Bounds tray = Tray()->GetBounds();
        Camera* cam = Level()->CameraView();
        const float trayBottom = cam->WorldToScreenPoint(tray.min).y;
        const Rect r = hint->GetScreenRect();
        EXPECT_LE(r.y + r.height, trayBottom) << "the hint's top at " << r.y + r.height;
        EXPECT_GE(r.x, 0.0f);
        EXPECT_LE(r.x + r.width, static_cast<float>(Camera::ScreenWidth()));
        auto* popups = ui().FindObject("PopupCanvas")->GetComponent<Canvas>();
        EXPECT_LT(hint->GetCanvas()->sortingOrder, popups->sortingOrder);
    }

    const int tiles = static_cast<int>(BoardCount());
    ASSERT_TRUE(ui().PressButton("ChallengeButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupConfirmChallenge"); }, 30));
    const GameComponents::ChallengePrize prize = GameComponents::TimeChallengeArea::PrizeFor(tiles, 0);
    EXPECT_EQ(ui().FindLabel("Time")->text,
              Ui::ShortTimeFormat::Format(prize.seconds, "{0} min", " {0} sec"));
    EXPECT_EQ(ui().FindLabel("Gold")->text, DataManager::Money(prize.gold).ToString());
    ASSERT_TRUE(ui().PressButton("DeclineButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupConfirmChallenge"); }, 30));
    EXPECT_TRUE(Shows("ChallengeButton")) << "not now leaves the offer standing";
    EXPECT_FALSE(ui().FindObject("ChallengeButton")->Find("Hint")->ActiveInHierarchy());

    // The hint was seen: a restart does not show it again.
    world().SendApplicationPause(true);
    Restart();
    ASSERT_TRUE(WaitPlayable());
    EXPECT_FALSE(ui().FindObject("ChallengeButton")->Find("Hint")->ActiveInHierarchy());
}

TEST_F(TimeChallengeE2ETest, AChallengeWonPaysItsGoldOnceAndTheSaveHoldsItBeforeThePopupIsAnswered) {
    StartAtLevel(kChallengeLevel);
    const double goldBefore = Gold()->Value();
    const int tiles = AcceptChallenge();
    const double prize = tiles * 45.0;
    ui().Wait(30);
    EXPECT_FALSE(Shows("ChallengeButton"));
    EXPECT_TRUE(Shows("TimeProgress"));
    EXPECT_NE(TimeText(), "");
    EXPECT_LT(BarPercent(), 1.0f);
    EXPECT_GT(BarPercent(), 0.9f);

    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGiftDouble"); }, 120));
    EXPECT_FALSE(ui().IsOpen("PopupGameResult")) << "the prize comes first";
    EXPECT_TRUE(ui().ShowsText(Localization::FindText("challenge_won")->Text()))
        << "the prize says what it is for";
    EXPECT_EQ(PrizesWon()->Value(), 1);
    // Every tile picked paid its coin; the prize's coins are still in the air.
    const double levelGold = tiles * GameComponents::StackingStoreView::kGoldPerCell;
    ASSERT_LT(Gold()->Value(), goldBefore + levelGold + prize) << "the moment is past: every coin has landed";

    // The player leaves now, the popup open: the prize is in the save all the same, once.
    world().SendApplicationPause(true);
    EXPECT_DOUBLE_EQ(Gold()->Value(), goldBefore + levelGold + prize);
    Restart();
    EXPECT_DOUBLE_EQ(Gold()->Value(), goldBefore + levelGold + prize);
    EXPECT_EQ(PrizesWon()->Value(), 1);
}

TEST_F(TimeChallengeE2ETest, ClaimingTheDoubleGiftAddsNothingMoreAndTheResultFollows) {
    StartAtLevel(kChallengeLevel);
    const double goldBefore = Gold()->Value();
    const double prize = AcceptChallenge() * 45.0;
    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupGiftDouble", 120));
    ASSERT_TRUE(ui().PressButton("ClaimButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 180));
    ASSERT_TRUE(WaitCoinsLanded());
    const double levelGold =
        Asset<DataManager::MoneyStoreObject>(Content::PuzzleAssetNames::kGoldInLevel)->Value();
    EXPECT_DOUBLE_EQ(Gold()->Value(), goldBefore + levelGold + prize);

    // The title was the prize's alone: the next gift through the same popup has none.
    auto* gift = Asset<Ui::PopupEvent>(Content::AssetNames::kPopupEvent)->GetPopup<Ui::PopupGiftDouble>();
    gift->OpenGolds(5, nullptr, nullptr);
    ui().Wait(2);
    EXPECT_FALSE(gift->titleView->ActiveInHierarchy());
    EXPECT_FALSE(ui().ShowsText(Localization::FindText("challenge_won")->Text()));
}

TEST_F(TimeChallengeE2ETest, RunOutThenAWatchedAdvertisementGivesTheExtraTimeToWinIn) {
    PrizesWon()->SetValue(2);  // the shortest time for the tiles: the clock runs out sooner
    StartAtLevel(kChallengeLevel);
    const int tiles = AcceptChallenge();
    const int total = GameComponents::TimeChallengeArea::PrizeFor(tiles, 2).seconds;
    const int extra = GameComponents::TimeChallengeArea::ExtraSeconds(total);
    ASSERT_TRUE(WaitSecondChance());
    EXPECT_EQ(TimeText(), "") << "nothing left";
    EXPECT_EQ(ui().FindLabel("Time")->text, "+" + std::to_string(extra) + " sec");
    ASSERT_TRUE(WaitRewardReady());
    ui().WaitSeconds(0.5f);
    ASSERT_TRUE(ui().PressButton("MoreTimeButton"));
    ui().Wait(2);
    WatchAd();
    EXPECT_FALSE(ui().IsOpen("PopupWantMoreTime"));
    ui().Wait(3);
    EXPECT_EQ(Area()->ShowingMode(), ShowingModeEnum::Progress);
    // Counting down from the extra seconds (the advertisement's close came half a second ago),
    // on the bar of the whole limit.
    const float left = Area()->timeProgress->Time();
    EXPECT_GT(left, static_cast<float>(extra) - 1.5f);
    EXPECT_LE(left, static_cast<float>(extra));
    EXPECT_NEAR(BarPercent(), left / static_cast<float>(total), 0.002f) << "the extra time on the same bar";
    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGiftDouble"); }, 120));
    EXPECT_EQ(PrizesWon()->Value(), 3);
}

// A player who lingers on the advertisement's last card still gets the whole extra time once
// back on the board.
TEST_F(TimeChallengeE2ETest, TheExtraTimeWaitsForTheAdvertisementToClose) {
    PrizesWon()->SetValue(2);
    StartAtLevel(kChallengeLevel);
    const int tiles = AcceptChallenge();
    const int total = GameComponents::TimeChallengeArea::PrizeFor(tiles, 2).seconds;
    const int extra = GameComponents::TimeChallengeArea::ExtraSeconds(total);
    ASSERT_TRUE(WaitSecondChance());
    ASSERT_TRUE(WaitRewardReady());
    ui().WaitSeconds(0.5f);
    ASSERT_TRUE(ui().PressButton("MoreTimeButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return adsService->ShowingRewarded(); }, 30));
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().ShowsText("Reward earned"); }, 600));
    ui().WaitSeconds(10);
    ASSERT_TRUE(adsService->Showing());
    EXPECT_FLOAT_EQ(Area()->timeProgress->Time(), static_cast<float>(extra)) << "nothing runs behind it";
    ASSERT_TRUE(ui().PressButton("close"));
    ui().WaitSeconds(0.5f);
    ASSERT_FALSE(adsService->Showing());
    EXPECT_EQ(Area()->ShowingMode(), ShowingModeEnum::Progress);
    EXPECT_GT(Area()->timeProgress->Time(), static_cast<float>(extra) - 1.0f);

    // Left to run out, the countdown goes with a word rather than in silence.
    ASSERT_TRUE(ui().WaitUntil([this] { return Area()->ShowingMode() == ShowingModeEnum::None; }, 60 * 20));
    EXPECT_FALSE(Shows("TimeProgress"));
    EXPECT_TRUE(ui().ShowsText(Localization::FindText("challenge_time_up")->Text()));
}

TEST_F(TimeChallengeE2ETest, RunOutWithTheAdvertisementClosedEarlyGivesNoTimeAndGivingUpLosesIt) {
    PrizesWon()->SetValue(2);
    StartAtLevel(kChallengeLevel);
    auto* audio = dynamic_cast<NullAudioBackend*>(&Audio::Backend());
    ASSERT_NE(audio, nullptr);
    audio->ClearHistory();
    AcceptChallenge();
    // Two seconds of a long limit are a sliver of the bar: it stays a red end that can be seen.
    ASSERT_TRUE(ui().WaitUntil([this] { return Area()->timeProgress->Time() < 2; }, 60 * 260));
    {
        GameObject* fill = ui().FindObject("TimeProgress")->Find("Fill");
        const Rect r = fill->GetComponent<RectTransform>()->GetRect();
        EXPECT_GE(r.width, r.height - 0.01f);
        EXPECT_EQ(fill->GetComponent<Image>()->sprite.name, Art::kTimeFillLow);
    }
    ASSERT_TRUE(WaitSecondChance());
    EXPECT_EQ(audio->CountPlayed(Art::kSoundTick), 10) << "one tick for each of the last ten seconds";
    EXPECT_EQ(ui().FindObject("TimeProgress")->Find("Fill")->GetComponent<Image>()->sprite.name,
              Art::kTimeFillLow)
        << "the bar ends red";
    ASSERT_TRUE(WaitRewardReady());
    ui().WaitSeconds(0.5f);
    ASSERT_TRUE(ui().PressButton("MoreTimeButton"));
    CancelAd();
    EXPECT_TRUE(ui().IsOpen("PopupWantMoreTime"))
        << "the offer stands: no time given for a cancelled advertisement";
    EXPECT_EQ(TimeText(), "");
    ASSERT_TRUE(ui().PressButton("GiveUpButton"));
    EXPECT_TRUE(ui().WaitUntil(
        [this] { return ui().ShowsText(Localization::FindText("challenge_ended")->Text()); }, 30));
    EXPECT_FALSE(ui().IsOpen("PopupWantMoreTime"));
    EXPECT_EQ(Area()->ShowingMode(), ShowingModeEnum::None);
    EXPECT_FALSE(Shows("TimeProgress"));
    EXPECT_FALSE(Shows("ChallengeButton")) << "one challenge per level";

    const double goldBefore = Gold()->Value();
    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 180));
    EXPECT_FALSE(ui().IsOpen("PopupGiftDouble"));
    ui().WaitSeconds(1.5f);
    const double levelGold =
        Asset<DataManager::MoneyStoreObject>(Content::PuzzleAssetNames::kGoldInLevel)->Value();
    EXPECT_LE(Gold()->Value(), goldBefore + levelGold) << "no prize";
    EXPECT_EQ(PrizesWon()->Value(), 2);
}

TEST_F(TimeChallengeE2ETest, ALevelLostDuringTheChallengeEndsItAndTheNextTryOffersItAgain) {
    StartAtLevel(kChallengeLevel);
    AcceptChallenge();
    for (int guard = 0; guard < 20 && !Tray()->StackFull(); ++guard)
        ASSERT_TRUE(TapWithoutTriple()) << "no free tile left that avoids a triple";
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameOver"); }, 180));
    EXPECT_EQ(Area()->ShowingMode(), ShowingModeEnum::None);
    EXPECT_FALSE(Shows("TimeProgress"));
    EXPECT_FALSE(ui().IsOpen("PopupWantMoreTime"));
    EXPECT_EQ(Area()->ChallengesLost(), 1);

    ASSERT_TRUE(ui().PressButton("RetryButton"));
    ASSERT_TRUE(WaitPlayable());
    EXPECT_TRUE(Shows("ChallengeButton"));
    EXPECT_EQ(Area()->ShowingMode(), ShowingModeEnum::Button);
}

// The tray fills as the last pick slides in just after the time ran out: the level is lost, so
// the second chance goes (without an answer) and the game over is the only popup left.
TEST_F(TimeChallengeE2ETest, ATrayThatFillsUnderTheSecondChanceTakesItAway) {
    PrizesWon()->SetValue(2);
    StartAtLevel(kChallengeLevel);
    AcceptChallenge();
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(TapWithoutTriple()) << "no free tile left that avoids a triple";
    ASSERT_FALSE(Tray()->StackFull());
    ASSERT_TRUE(ui().WaitUntil([this] { return Area()->timeProgress->Time() < 0.1f; }, 60 * 120));
    ASSERT_FALSE(ui().IsOpen("PopupWantMoreTime"));
    ASSERT_TRUE(TapWithoutTriple());  // slides in as the clock runs out
    ASSERT_TRUE(Tray()->StackFull());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameOver"); }, 180));
    EXPECT_EQ(ui().OpenPopups(), std::vector<std::string>{"PopupGameOver"});
    EXPECT_EQ(Area()->ShowingMode(), ShowingModeEnum::None);
    EXPECT_FALSE(Area()->AskingForMoreTime());
}

}  // namespace
