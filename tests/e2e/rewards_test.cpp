// The lucky wheel and the daily reward in the whole game: a free spin, a spin after a watched and
// after a cancelled advertisement, the daily reward collected and doubled, and the next day (the
// clock moved on) moving the streak on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content_folder.h"
#include "level_fixture.h"
#include "persistence/money.h"
#include "pets/pet_data.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "rewards/auto_show_daily_reward.h"
#include "rewards/daily_reward.h"
#include "rewards/popup_daily_reward.h"
#include "rewards/popup_gift_double.h"
#include "rewards/popup_spin.h"
#include "rewards/popup_time_travel.h"
#include "rewards/spin_schedule.h"
#include "scenes/farm_scene.h"
#include "scenes/rewards_scene.h"
#include "services/service_assets.h"

namespace {

using namespace E2E;
namespace Names = Content::AssetNames;
namespace RewardNames = Content::RewardAssetNames;

class RewardsTest : public LockstepAds, public LevelGameTest {
  protected:
    Ui::PopupSpin::PopupSpin* Wheel() {
        return world().ActiveScene()->FindObjectOfType<Ui::PopupSpin::PopupSpin>(true);
    }
    Ui::PopupGiftDouble* Gift() { return world().ActiveScene()->FindObjectOfType<Ui::PopupGiftDouble>(true); }
    Ui::PopupDailyReward::PopupDailyReward* Daily() {
        return world().ActiveScene()->FindObjectOfType<Ui::PopupDailyReward::PopupDailyReward>(true);
    }
    DataManager::SavedDataIntObject* FreeSpins() {
        return Asset<DataManager::SavedDataIntObject>(RewardNames::kSpinCount);
    }
    Rewards::SpinTimeDataStore* Bank() {
        return Asset<Rewards::SpinTimeDataStore>(RewardNames::kSpinTimeDataStore);
    }
    // Everything the rewards can pay, added up (gold, hearts and booster uses).
    double Wealth() {
        double sum = Asset<DataManager::MoneyStoreObject>(Names::kGold)->Value() +
                     Asset<DataManager::MoneyStoreObject>(Names::kHeart)->Value();
        for (const char* b : {Names::kBoosterShuffle, Names::kBoosterUndo, Names::kBoosterAutoPick})
            sum += Asset<DataManager::SavedDataIntObject>(b)->Value();
        return sum;
    }
    void OpenWheel() {
        ASSERT_TRUE(ui().PressButton("SpinEntry"));
        ASSERT_TRUE(ui().WaitUntilTakesInput(*Wheel(), 60));
    }
    // The wheel has turned and its reward waits in the gift popup.
    void WaitForTheGift() { ASSERT_TRUE(ui().WaitUntilTakesInput(*Gift(), 9 * 60)); }
    void WatchAd() {
        ASSERT_TRUE(ui().WaitUntil([this] { return adsService->ShowingRewarded(); }, 30))
            << "no rewarded advertisement showed";
        ASSERT_TRUE(ui().WaitUntil([this] { return ui().ShowsText("Reward earned"); }, 600));
        ui().Wait(3);
        ASSERT_TRUE(ui().PressButton("close"));
        ASSERT_TRUE(ui().WaitUntil([this] { return !adsService->ShowingRewarded(); }, 60));
    }
    // The day index of the game's clock.
    int Today() { return static_cast<int>(Rewards::TodayIndex()); }
};

TEST_F(RewardsTest, AFreeSpinTurnsTheWheelAndPaysOnceThroughTheGift) {
    StartAtLevel(1);
    EXPECT_EQ(FreeSpins()->Value(), 1) << "today's free spin";
    ASSERT_NE(ui().FindObject("RedDot", true), nullptr);
    EXPECT_TRUE(ui().FindObject("RedDot", true)->ActiveInHierarchy());
    OpenWheel();
    EXPECT_TRUE(ui().ShowsText("Spin free"));
    const double before = Wealth();
    ASSERT_TRUE(ui().PressButton("SpinButton"));
    EXPECT_TRUE(ui().WaitUntil([this] { return Wheel()->Spinning(); }, 60));
    EXPECT_FALSE(ui().FindObject("SpinEntry", true)->ActiveInHierarchy()) << "the entry hides while it turns";
    EXPECT_FALSE(ui().FindObject("SpinControls", true)->Find("View")->ActiveSelf());
    EXPECT_EQ(FreeSpins()->Value(), 0);
    EXPECT_EQ(Bank()->AvailableSpinCount(), 2);
    WaitForTheGift();
    EXPECT_TRUE(logs.Contains("Stopped!"));
    ASSERT_TRUE(ui().PressButton("ClaimButton"));
    EXPECT_TRUE(ui().WaitUntil([&] { return Wealth() > before; }, 60));
    const double after = Wealth();
    ui().Wait(30);
    EXPECT_EQ(Wealth(), after) << "paid once";
    EXPECT_TRUE(ui().FindObject("SpinEntry", true)->ActiveInHierarchy());
    // No free spin left and no advertisement watched: the button now asks for one.
    EXPECT_TRUE(ui().ShowsText("Spin"));
    ASSERT_TRUE(ui().PressButton("CloseButton"));
    EXPECT_TRUE(ui().WaitUntilClosed(*Wheel()));
}

TEST_F(RewardsTest, APaidSpinTurnsOnlyAfterAWatchedAdvertisement) {
    StartAtLevel(1);
    FreeSpins()->SetValue(0);
    ASSERT_TRUE(WaitRewardReady());
    OpenWheel();
    const int bank = Bank()->AvailableSpinCount();
    // Cancelled: no spin, nothing taken from the bank.
    ASSERT_TRUE(ui().PressButton("SpinButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return adsService->ShowingRewarded(); }, 30));
    ui().WaitSeconds(1);
    ASSERT_TRUE(ui().PressButton("close"));
    ui().WaitSeconds(0.6f);
    EXPECT_FALSE(Wheel()->Spinning());
    EXPECT_EQ(Wheel()->SpinsStarted(), 0);
    EXPECT_EQ(Bank()->AvailableSpinCount(), bank);
    // Watched: the wheel turns and pays.
    ASSERT_TRUE(WaitRewardReady());
    ui().WaitSeconds(0.3f);
    ASSERT_TRUE(ui().PressButton("SpinButton"));
    WatchAd();
    EXPECT_EQ(Wheel()->SpinsStarted(), 1);
    EXPECT_EQ(FreeSpins()->Value(), 0);
    EXPECT_EQ(Bank()->AvailableSpinCount(), bank - 1);
    WaitForTheGift();
    const double before = Wealth();
    ASSERT_TRUE(ui().PressButton("ClaimButton"));
    // This deal stops on the time skip; with no egg on the nest it pays its gold, and no
    // offer asks for another advertisement.
    auto* offer = world().ActiveScene()->FindObjectOfType<Ui::PopupTimeTravel>(true);
    EXPECT_TRUE(ui().WaitUntil([&] { return Wealth() > before; }, 60)) << "the wheel paid nothing";
    EXPECT_FALSE(offer->Showing());
}

// Pressing Spin with every random draw at 0.436 turns the wheel -3105 degrees: the pointer stops
// in the middle of sector 5, the hourglass.
class HourglassTest : public RewardsTest {
  protected:
    struct Fixed final : Platform::IRandom {
        int Range(int a, int b) override { return a + static_cast<int>((b - a) * 0.436f); }
        float Value() override { return 0.436f; }
    };
    void SpinOntoTheHourglass() {
        OpenWheel();
        Platform::Random::SetSource(std::make_shared<Fixed>());
        ASSERT_TRUE(ui().PressButton("SpinButton"));
        ui().Wait(2);
        Platform::Random::SetSource(std::make_shared<Platform::SeededRandom>(7));
        WaitForTheGift();
    }
    Pet::EggData* Egg() {
        auto* eggs = Asset<Pet::EggDataStore>(Content::FarmAssetNames::kEggDataStore);
        return eggs->Data().empty() ? nullptr : static_cast<Pet::EggData*>(eggs->Data().front());
    }
    double Gold() { return Asset<DataManager::MoneyStoreObject>(Names::kGold)->Value(); }
    Ui::PopupTimeTravel* Offer() {
        return world().ActiveScene()->FindObjectOfType<Ui::PopupTimeTravel>(true);
    }
};

TEST_F(HourglassTest, WithNoEggHatchingItIsPaidInGoldAndTheClaimSaysSo) {
    StartAtLevel(1);
    ASSERT_NE(Egg(), nullptr);
    ASSERT_FALSE(Egg()->Owned());
    SpinOntoTheHourglass();
    EXPECT_TRUE(ui().ShowsText("No egg hatching: paid in gold"));
    EXPECT_EQ(Gift()->countView->text, "150");
    const double gold = Gold();
    ASSERT_TRUE(ui().PressButton("ClaimButton"));
    ui().Wait(5);
    EXPECT_EQ(Gold(), gold + 150);
    EXPECT_FALSE(Offer()->Showing()) << "the prize asked for another advertisement";
    // The next gift has no such line.
    Gift()->OpenGolds(
        5, [] {}, [] {});
    ui().Wait(2);
    EXPECT_FALSE(ui().ShowsText("No egg hatching: paid in gold"));
    Gift()->Close();
    // The farm's own time-skip offer says what it is.
    Offer()->Open(nullptr);
    EXPECT_TRUE(ui().WaitUntil([this] { return ui().ShowsText("Hatch sooner"); }, 30));
}

TEST_F(HourglassTest, WithAnEggHatchingItTakesAnHourOffAtOnce) {
    StartAtLevel(1);
    Pet::EggData* egg = Egg();
    ASSERT_NE(egg, nullptr);
    egg->totalTimeToOpenEgg = 5 * 3600;
    egg->Buy();
    egg->SetOwnedTime(Platform::Clock::Now());
    SpinOntoTheHourglass();
    EXPECT_FALSE(ui().ShowsText("No egg hatching: paid in gold"));
    const double gold = Gold();
    const double waitBefore = egg->SecondRemained();
    ASSERT_TRUE(ui().PressButton("ClaimButton"));
    ui().Wait(5);
    EXPECT_NEAR(egg->SecondRemained(), waitBefore - 3600, 5);
    EXPECT_EQ(Gold(), gold);
    EXPECT_FALSE(Offer()->Showing()) << "the prize asked for another advertisement";
}

// The wheel's red dot calls only for a free spin, and its count tells the free spins from those
// an advertisement pays for.
TEST_F(RewardsTest, TheWheelTellsFreeSpinsFromPaidOnes) {
    StartAtLevel(1);
    ASSERT_EQ(FreeSpins()->Value(), 1);
    ASSERT_EQ(Bank()->AvailableSpinCount(), 3);
    Platform::GameObject* dot = ui().FindObject("SpinEntry", true)->Find("RedDot");
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->ActiveSelf());
    OpenWheel();
    EXPECT_TRUE(ui().ShowsText("Free spins: 1 · with an ad: 2"));
    ASSERT_TRUE(ui().PressButton("CloseButton"));
    ASSERT_TRUE(ui().WaitUntilClosed(*Wheel()));

    FreeSpins()->SetValue(0);
    ASSERT_TRUE(WaitRewardReady());
    ui().Wait(2);
    EXPECT_FALSE(dot->ActiveSelf()) << "a spin an advertisement pays for is no free spin";
    OpenWheel();
    EXPECT_TRUE(ui().ShowsText("Free spins: 0 · with an ad: 3"));
    FreeSpins()->SetValue(5);
    EXPECT_TRUE(ui().WaitUntil([this] { return ui().ShowsText("Free spins: 3"); }, 30))
        << "a free spin still needs a banked one";
    EXPECT_FALSE(ui().ShowsText("Free spins: 3 · with an ad: 0"));
}

// The daily entry's red dot follows the clock while the game runs; a streak a missed day broke
// starts again at day 1 and the popup says so, which a very first streak does not.
TEST_F(RewardsTest, TheDailyDotFollowsMidnightAndABrokenStreakSaysSo) {
    StartAtLevel(1);
    Platform::GameObject* dot = ui().FindObject("DailyEntry", true)->Find("RedDot");
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(ui().WaitUntil([dot] { return dot->ActiveSelf(); }, 60)) << "today's reward waits";
    auto collect = [this] {
        ASSERT_TRUE(ui().PressButton("CollectButton"));
        ASSERT_TRUE(ui().WaitUntilTakesInput(*Gift(), 60));
        ASSERT_TRUE(ui().PressButton("ClaimButton"));
        ASSERT_TRUE(ui().WaitUntilClosed(*Gift()));
    };
    ASSERT_TRUE(ui().PressButton("DailyEntry"));
    ASSERT_TRUE(ui().WaitUntilTakesInput(*Daily()));
    EXPECT_FALSE(ui().ShowsText("A day was missed: back to Day 1")) << "a first streak is not a broken one";
    collect();
    EXPECT_FALSE(dot->ActiveSelf());

    // Midnight passes with the game running.
    Platform::Clock::SetOffset(Platform::TimeSpan::FromDays(1));
    EXPECT_TRUE(ui().WaitUntil([dot] { return dot->ActiveSelf(); }, 60)) << "the new day's reward waits";

    // Two days later, still running: the streak begins again, and the popup says why.
    Platform::Clock::SetOffset(Platform::TimeSpan::FromDays(3));
    auto* manager = Asset<Rewards::DailyRewardManager>(RewardNames::kDailyRewardManager);
    EXPECT_TRUE(ui().WaitUntil([manager] { return manager->CurrentStreakIndex() == 0; }, 60));
    ASSERT_TRUE(ui().PressButton("DailyEntry"));
    ASSERT_TRUE(ui().WaitUntilTakesInput(*Daily()));
    EXPECT_TRUE(ui().ShowsText("A day was missed: back to Day 1"));
    collect();
    ASSERT_TRUE(ui().PressButton("DailyEntry"));
    ASSERT_TRUE(ui().WaitUntilTakesInput(*Daily()));
    EXPECT_FALSE(ui().ShowsText("A day was missed: back to Day 1")) << "said once the day's reward is taken";
    EXPECT_TRUE(ui().ShowsText("Come back tomorrow for more!"));
}

TEST_F(RewardsTest, TheDailyRewardOpensByItselfIsDoubledAndTheNextDayMovesTheStreakOn) {
    Ui::PopupDailyReward::AutoShowDailyReward::SetAutoShowEnabled(true);
    StartAtLevel(1);
    auto* daily = world().ActiveScene()->FindObjectOfType<Ui::PopupDailyReward::PopupDailyReward>(true);
    ASSERT_TRUE(ui().WaitUntilTakesInput(*daily)) << "the daily reward did not open";
    EXPECT_TRUE(ui().ShowsText("Day 1"));
    const double gold = Asset<DataManager::MoneyStoreObject>(Names::kGold)->Value();
    ASSERT_TRUE(ui().PressButton("CollectButton"));
    ASSERT_TRUE(ui().WaitUntilTakesInput(*Gift(), 60));
    ASSERT_TRUE(WaitRewardReady());
    ASSERT_TRUE(ui().PressButton("DoubleButton"));
    WatchAd();
    EXPECT_FALSE(Gift()->Showing());
    // Day 1 pays 50 gold; doubled, 100.
    EXPECT_EQ(Asset<DataManager::MoneyStoreObject>(Names::kGold)->Value(), gold + 100);
    auto* manager = Asset<Rewards::DailyRewardManager>(RewardNames::kDailyRewardManager);
    EXPECT_EQ(manager->StreakCount(), 1);
    const int day1 = Today();

    // The next day: the streak moves on to day 2 (one booster shuffle).
    world().SendApplicationPause(true);
    Platform::Clock::SetOffset(Platform::TimeSpan::FromDays(1));
    Restart();
    ASSERT_TRUE(WaitPlayable());
    EXPECT_EQ(Today(), day1 + 1);
    daily = world().ActiveScene()->FindObjectOfType<Ui::PopupDailyReward::PopupDailyReward>(true);
    manager = Asset<Rewards::DailyRewardManager>(RewardNames::kDailyRewardManager);
    EXPECT_EQ(manager->CurrentStreakIndex(), 1);
    ASSERT_TRUE(ui().WaitUntilTakesInput(*daily));
    auto* shuffle = Asset<DataManager::SavedDataIntObject>(Names::kBoosterShuffle);
    const int uses = shuffle->Value();
    ASSERT_TRUE(ui().PressButton("CollectButton"));
    ASSERT_TRUE(ui().WaitUntilTakesInput(*Gift(), 60));
    ASSERT_TRUE(ui().PressButton("ClaimButton"));
    EXPECT_TRUE(ui().WaitUntil([&] { return shuffle->Value() == uses + 1; }, 60));
    EXPECT_EQ(manager->StreakCount(), 2);
    // Opened again from its entry the same day: both days ticked, nothing more to take.
    ASSERT_TRUE(ui().PressButton("DailyEntry"));
    EXPECT_TRUE(ui().WaitUntilTakesInput(*daily));
    EXPECT_TRUE(ui().ShowsText("Come back tomorrow for more!"));
    EXPECT_EQ(ui().FindButton("CollectButton"), nullptr);
}

}  // namespace

#ifdef TM_GAME_EXE
namespace {

// The bot on one data folder three days running: each run takes that day's reward, and the
// summary says so.
TEST(RewardsAutoplayTest, ThreeRunsADayApartCollectThreeDaysOfTheStreak) {
    const E2E::ContentFolder folder("streak");
    const std::string data = folder.Dir().string() + "/data";
    for (int day = 0; day < 3; ++day) {
        const std::string command =
            std::string(TM_GAME_EXE) +
            " --headless --autoplay --levels 2 --start-level 1 --seed 5 --data-dir '" + data +
            "' --clock-offset " + std::to_string(86400 * day);
        const E2E::ProcessResult r = E2E::RunWithContent(folder.Dir(), command);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("daily rewards 1"), std::string::npos) << "day " << day << "\n" << r.out;
        // The day's free spin is there and taken (one a day, whatever the bank holds).
        EXPECT_NE(r.out.find("spins 1"), std::string::npos) << "day " << day << "\n" << r.out;
    }
    // A fourth run on the last day: nothing left to take.
    const E2E::ProcessResult again = E2E::RunWithContent(
        folder.Dir(), std::string(TM_GAME_EXE) + " --headless --autoplay --levels 2 --seed 5 --data-dir '" +
                          data + "' --clock-offset 172800");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("spins 0, daily rewards 0"), std::string::npos) << again.out;
}

TEST(RewardsAutoplayTest, ABrokenRewardTableIsRefusedByFileAndField) {
    const E2E::ContentFolder folder("rewards");
    folder.Edit("rewards/spin.json", [](nlohmann::json& j) { j["sectors"][2]["reward"] = "diamonds"; });
    folder.Edit("rewards/daily.json", [](nlohmann::json& j) { j["days"] = nlohmann::json::array(); });
    const E2E::ProcessResult r =
        E2E::RunWithContent(folder.Dir(), std::string(TM_GAME_EXE) + " --headless --autoplay --levels 1");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("rewards/spin.json: sectors[2].reward: unknown reward 'diamonds'"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("rewards/daily.json: days: needs at least one day"), std::string::npos) << r.err;
}

}  // namespace
#endif
