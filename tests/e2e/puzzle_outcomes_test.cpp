// How a level ends and what the rewarded offers around it do, played through the real app: a
// failed level revived after a watched advertisement or played again, the doubled result, the
// three boosters with saved uses, with none left (the advertisement refills them, a cancelled
// one gives nothing), and the level and gold a restart finds.
//
// The ad stand-in runs in lockstep with no failed loads, so every run sees the same frames and
// the rewarded advertisement is there once its first load has come in.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/ads_service.h"
#include "platform/app.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "puzzle/level_generator.h"
#include "puzzle/stacking_store_view.h"
#include "scenes/game_content.h"
#include "scenes/puzzle_scene.h"
#include "services/service_assets.h"
#include "services/standins/local_ads.h"
#include "shell/dollar_fly_up.h"
#include "shell/text_localize.h"

using namespace Platform;
namespace Names = Content::AssetNames;
using GameComponents::CellView;
using GameComponents::LevelView;
using GameComponents::StackingStoreView;
using Services::Standins::LocalAdsService;

namespace {

// The first loop level: 36 tiles in three layers, no tutorial, the boosters shown.
constexpr int kLoopLevel = 5;

class PuzzleOutcomesTest : protected E2E::LockstepAds, public E2E::LevelGameTest {
  protected:
    std::size_t TrayCount() { return Tray()->Stack().size(); }
    DataManager::SavedDataIntObject* LevelIndex() {
        return Asset<DataManager::SavedDataIntObject>(Names::kLevelIndex);
    }
    DataManager::MoneyStoreObject* Gold() { return Asset<DataManager::MoneyStoreObject>(Names::kGold); }
    DataManager::MoneyStoreObject* GoldInLevel() {
        return Asset<DataManager::MoneyStoreObject>(Content::PuzzleAssetNames::kGoldInLevel);
    }

    // The player comes back to a saved game at that level.
    void StartAtLevel(int index) {
        LevelIndex()->SetValue(index);
        world().SendApplicationPause(true);
        Restart();
        ASSERT_EQ(LevelIndex()->Value(), index);
        ASSERT_TRUE(WaitPlayable());
    }

    // Fills the tray with no triple and waits for the game-over popup.
    void FailLevel() {
        for (int guard = 0; guard < 20 && !Tray()->StackFull(); ++guard)
            ASSERT_TRUE(TapWithoutTriple()) << "no free tile left that avoids a triple";
        ASSERT_TRUE(Tray()->StackFull());
        ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameOver"); }, 180));
    }
    bool ClearBoard() {
        for (int guard = 0; guard < 300 && BoardCount() > 0; ++guard)
            if (!TapHelpful()) ui().Wait(5);
        return BoardCount() == 0;
    }

    void WatchAd() { LockstepAds::WatchAd(ui()); }
    void CancelAd() { LockstepAds::CancelAd(ui()); }

    bool Interactable(const char* button) { return ui().FindButton(button)->IsInteractable(); }
};

TEST_F(PuzzleOutcomesTest, AFailedLevelRevivedAfterAWatchedAdvertisementPlaysOn) {
    StartAtLevel(kLoopLevel);
    ASSERT_TRUE(WaitRewardReady());
    LevelView* level = Level();
    const std::size_t tiles = BoardCount();
    const double gold = Gold()->Value();

    FailLevel();
    EXPECT_EQ(TrayCount(), 7u);
    const auto* explain = Localization::FindText("revive_explain");
    ASSERT_NE(explain, nullptr);
    EXPECT_TRUE(ui().ShowsText(explain->Text())) << "the popup says what a revive does, as checked below";
    for (const char* b : {"booster_shuffle", "booster_undo", "booster_autopick"})
        EXPECT_FALSE(Interactable(b)) << b << " would spend a use on a lost level";

    ASSERT_TRUE(ui().PressButton("ReviveButton"));
    EXPECT_TRUE(ui().WaitUntil([this] { return adsService->ShowingRewarded(); }, 30));
    EXPECT_TRUE(ui().ShowsText("Rewarded advertisement"));
    EXPECT_TRUE(ui().IsOpen("PopupGameOver")) << "nothing is paid before the advertisement ends";
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().ShowsText("Reward earned"); }, 600));
    ui().Wait(3);
    EXPECT_FALSE(ui().IsOpen("PopupGameOver")) << "the reward revives at once";
    ASSERT_TRUE(ui().PressButton("close"));
    ui().WaitSeconds(0.5f);
    ASSERT_TRUE(WaitTrayAtRest());

    EXPECT_EQ(Level(), level) << "revived, not replaced";
    EXPECT_EQ(TrayCount(), 0u) << "every pick since the last triple goes back";
    EXPECT_EQ(BoardCount(), tiles);
    EXPECT_TRUE(Interactable("booster_shuffle"));
    EXPECT_FALSE(Interactable("booster_undo")) << "nothing left to undo";
    EXPECT_EQ(LevelIndex()->Value(), kLoopLevel);
    EXPECT_DOUBLE_EQ(Gold()->Value(), gold);

    ASSERT_TRUE(TapWithoutTriple()) << "play goes on";
    EXPECT_EQ(TrayCount(), 1u);
    EXPECT_EQ(BoardCount(), tiles - 1);
    EXPECT_TRUE(Interactable("booster_undo"));
    EXPECT_TRUE(ui().OpenPopups().empty());
}

TEST_F(PuzzleOutcomesTest, AFailedLevelPlayedAgainStartsTheSameLevelAfresh) {
    StartAtLevel(kLoopLevel);
    LevelView* level = Level();
    GameComponents::LevelView* levelTemplate = Generator()->GetBoardTemplate(kLoopLevel);
    const std::size_t tiles = BoardCount();

    FailLevel();
    ASSERT_TRUE(ui().PressButton("RetryButton"));
    EXPECT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupGameOver"); }, 30));
    EXPECT_FALSE(adsService->Showing()) << "playing again needs no advertisement";
    ASSERT_TRUE(WaitPlayable());
    EXPECT_NE(Level(), level) << "a fresh copy of the template";
    EXPECT_EQ(Generator()->GetBoardTemplate(LevelIndex()->Value()), levelTemplate);
    EXPECT_EQ(LevelIndex()->Value(), kLoopLevel);
    EXPECT_EQ(BoardCount(), tiles);
    EXPECT_EQ(TrayCount(), 0u);
    EXPECT_DOUBLE_EQ(GoldInLevel()->Value(), 0);
    EXPECT_TRUE(Interactable("booster_shuffle"));
    ASSERT_TRUE(TapWithoutTriple());
    EXPECT_EQ(TrayCount(), 1u);
}

TEST_F(PuzzleOutcomesTest, TheDoubledRewardPaysTheLevelGoldOnceMore) {
    ASSERT_TRUE(WaitPlayable());
    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 600));
    ASSERT_TRUE(WaitCoinsLanded());
    ASSERT_DOUBLE_EQ(GoldInLevel()->Value(), 45);
    ASSERT_DOUBLE_EQ(Gold()->Value(), 45);
    EXPECT_EQ(ui().FindLabel("GoldInLevel")->text, "+45");
    ASSERT_TRUE(WaitRewardReady());

    ASSERT_TRUE(ui().PressButton("DoubleButton"));
    WatchAd();
    // The line counts up with the landing coins, to twice the level's gold.
    ASSERT_TRUE(ui().WaitUntil(
        [this] {
            EXPECT_EQ(ui().FindLabel("GoldInLevel")->text, fmt::format("+{}", Gold()->Value()));
            return Gold()->Value() >= 90;
        },
        300))
        << Gold()->Value();
    ui().WaitSeconds(1);
    EXPECT_DOUBLE_EQ(Gold()->Value(), 90);
    EXPECT_EQ(ui().FindLabel("GoldInLevel")->text, "+90");

    // Pressed again: no second advertisement and no second payout; the button looks used.
    EXPECT_FALSE(Interactable("DoubleButton"));
    EXPECT_NE(ui().FindButton("DoubleButton")->gameObject()->GetComponent<Image>()->EffectiveTint(),
              Color::White());
    ASSERT_TRUE(ui().PressButton("DoubleButton"));
    ui().WaitSeconds(1.5f);
    EXPECT_FALSE(adsService->Showing());
    EXPECT_DOUBLE_EQ(Gold()->Value(), 90);

    ASSERT_TRUE(ui().PressButton("NextButton"));
    ui().Wait(2);
    EXPECT_EQ(LevelIndex()->Value(), 1);
    EXPECT_DOUBLE_EQ(Gold()->Value(), 90);
    EXPECT_DOUBLE_EQ(GoldInLevel()->Value(), 0);
}

// --- closing and coming back -------------------------------------------------------------

struct ComeBackCase {
    const char* name;
    bool freshFolder;  // the data folder is gone when the game starts again
};

// The player closes the window: the app loop ends and saves on its way out.
void CloseTheApp(World& world) {
    HeadlessBackend backend;
    AppOptions options;
    options.headless = true;
    options.fixedDt = 1.0f / 60;
    backend.ScheduleEvent(3, AppEvent::CloseRequested);
    App app(world, backend, options);
    ASSERT_TRUE(backend.Init(options));
    EXPECT_EQ(app.Run(), 0);
}

class ComeBackTest : public PuzzleOutcomesTest, public ::testing::WithParamInterface<ComeBackCase> {
  protected:
    void CloseTheApp() { ::CloseTheApp(world()); }
};

TEST_P(ComeBackTest, ClosingMidLevelKeepsTheLevelIndexAndGoldAndRestartsTheLevel) {
    ASSERT_TRUE(WaitPlayable());
    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 600));
    ASSERT_TRUE(ui().PressButton("NextButton"));  // at once, with the last coins in the air
    ASSERT_TRUE(WaitPlayable());
    const std::size_t tiles = BoardCount();
    ui().WaitSeconds(1.5f);
    ASSERT_DOUBLE_EQ(Gold()->Value(), 45);
    ASSERT_DOUBLE_EQ(GoldInLevel()->Value(), 0) << "the first level's coins counted for the second";
    // A triple in the second level: its coins land before the window closes.
    for (int guard = 0; guard < 12 && GoldInLevel()->Value() == 0; ++guard) {
        ASSERT_TRUE(TapHelpful());
        ui().WaitSeconds(1.5f);
    }
    ASSERT_GT(GoldInLevel()->Value(), 0);
    const double gold = Gold()->Value();
    ASSERT_GT(gold, 45);
    ASSERT_LT(BoardCount(), tiles);

    CloseTheApp();
    EXPECT_TRUE(std::filesystem::exists(dataDir / "GameData.dat"));
    if (GetParam().freshFolder) std::filesystem::remove_all(dataDir);
    Restart();
    ASSERT_TRUE(WaitPlayable());

    const bool fresh = GetParam().freshFolder;
    EXPECT_EQ(LevelIndex()->Value(), fresh ? 0 : 1);
    EXPECT_DOUBLE_EQ(Gold()->Value(), fresh ? 0 : gold);
    EXPECT_EQ(ui().FindLabel("LevelLabel")->text, fresh ? "Level 1" : "Level 2");
    EXPECT_EQ(ui().FindLabel("GoldLabel")->text, fresh ? "0" : fmt::format("{}", gold));
    EXPECT_EQ(Level()->gameObject()->Find("Tutorial") != nullptr, fresh) << "only the first level teaches";
    EXPECT_DOUBLE_EQ(GoldInLevel()->Value(), 0);
    EXPECT_EQ(TrayCount(), 0u);
    if (!fresh) {
        EXPECT_EQ(BoardCount(), tiles) << "a level in progress starts again from its template";
    }
    for (const auto& e : logs.Entries())
        EXPECT_NE(e.level, LogLevel::Error) << "coming back logged: " << e.text;

    // The game goes on saving into the folder it found, even one it had to make.
    world().SendApplicationPause(true);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "GameData.dat"));
}

INSTANTIATE_TEST_SUITE_P(DataFolder, ComeBackTest,
                         ::testing::Values(ComeBackCase{"Existing", false}, ComeBackCase{"Fresh", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// Gold a clear or a doubled reward promised is the player's even while its coins still fly:
// closing the window then must save it, and the game found on the next start has it.
class CoinsInTheAirTest : public PuzzleOutcomesTest {};

TEST_F(CoinsInTheAirTest, ClosingWhileATriplesCoinsFlySavesTheirGold) {
    ASSERT_TRUE(WaitPlayable());
    // Picks until a triple clears; its three coins are in the air right after.
    for (int guard = 0; guard < 20 && CoinsOwed() == 0; ++guard) {
        ASSERT_TRUE(WaitTrayAtRest());
        ASSERT_TRUE(TapHelpful());
    }
    ASSERT_GT(CoinsOwed(), 0);
    const double owed = Gold()->Value() + 5.0 * CoinsOwed();
    ASSERT_LT(Gold()->Value(), owed);

    CloseTheApp(world());
    Restart();
    EXPECT_DOUBLE_EQ(Gold()->Value(), owed);
    EXPECT_EQ(LevelIndex()->Value(), 0);
}

TEST_F(CoinsInTheAirTest, ClosingHalfASecondAfterTheDoubledRewardSavesAllOfIt) {
    ASSERT_TRUE(WaitPlayable());
    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 600));
    ASSERT_TRUE(WaitCoinsLanded());
    ASSERT_DOUBLE_EQ(Gold()->Value(), 45);
    ASSERT_TRUE(WaitRewardReady());
    ASSERT_TRUE(ui().PressButton("DoubleButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return adsService->ShowingRewarded(); }, 30));
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().ShowsText("Reward earned"); }, 600));
    ui().Wait(3);
    ASSERT_TRUE(ui().PressButton("close"));
    ASSERT_TRUE(ui().WaitUntil([this] { return CoinsOwed() > 0; }, 60)) << "the doubled coins never flew";
    ui().WaitSeconds(0.5f);
    ASSERT_GT(CoinsOwed(), 0) << "all landed: the close would come too late to matter";
    ASSERT_LT(Gold()->Value(), 90);

    CloseTheApp(world());
    Restart();
    EXPECT_DOUBLE_EQ(Gold()->Value(), 90);
}

// A desktop window may never lose focus in a long session: the end of each level saves too,
// so a killed process loses one level at most.
TEST_F(PuzzleOutcomesTest, AKillAfterALevelEndsKeepsItsGoldAndAfterMovingOnItsIndex) {
    ASSERT_TRUE(WaitPlayable());
    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 600));
    Restart();  // killed: no save on the way out
    EXPECT_DOUBLE_EQ(Gold()->Value(), 45) << "saved as the result showed";
    EXPECT_EQ(LevelIndex()->Value(), 0);

    ASSERT_TRUE(WaitPlayable());
    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 600));
    ASSERT_TRUE(ui().PressButton("NextButton"));
    ui().Wait(2);
    ASSERT_EQ(LevelIndex()->Value(), 1);
    Restart();
    EXPECT_EQ(LevelIndex()->Value(), 1) << "saved as the next level began";
    EXPECT_DOUBLE_EQ(Gold()->Value(), 90);

    // A lost level saves as its popup shows: the booster use spent in it stays spent.
    StartAtLevel(kLoopLevel);
    auto* shuffles = Asset<DataManager::SavedDataIntObject>(Names::kBoosterShuffle);
    const int before = shuffles->Value();
    ASSERT_TRUE(ui().PressButton("booster_shuffle"));
    ui().Wait(2);
    ASSERT_EQ(shuffles->Value(), before - 1);
    FailLevel();
    Restart();
    EXPECT_EQ(Asset<DataManager::SavedDataIntObject>(Names::kBoosterShuffle)->Value(), before - 1);
}

// --- boosters ------------------------------------------------------------------------------

enum class Booster { Shuffle, Undo, AutoPick };

struct BoosterCase {
    const char* name;
    Booster kind;
    const char* button;
    const char* saved;
};

// Every tile on the board with its icon, the tray, and the group auto-pick would take.
struct Snapshot {
    std::vector<int> boardIcons;
    std::size_t tray = 0;
    std::size_t group = 0;
    bool operator==(const Snapshot&) const = default;
};

class BoosterTest : public PuzzleOutcomesTest, public ::testing::WithParamInterface<BoosterCase> {
  protected:
    Snapshot Take() {
        Snapshot s;
        for (const auto& r : Level()->BoardView()->ActiveCells()) s.boardIcons.push_back(r->IconIndex());
        s.tray = TrayCount();
        if (auto group = Level()->GetGroupCellCanPick()) s.group = group->size();
        return s;
    }
    // Brings the level to where the booster can act: undo needs a pick since the last triple,
    // auto-pick a group it can complete.
    bool Prepare() {
        switch (GetParam().kind) {
            case Booster::Shuffle:
                return true;
            case Booster::Undo:
                return Level()->CanUndo() || TapWithoutTriple();
            case Booster::AutoPick:
                for (int guard = 0; guard < 10 && !Level()->CanAutoPick(); ++guard)
                    if (!TapHelpful()) return false;
                return Level()->CanAutoPick();
        }
        return false;
    }
    // Gets the level ready, presses the booster and returns the level as it was before.
    Snapshot Press() {
        EXPECT_TRUE(Prepare());
        EXPECT_TRUE(WaitTrayAtRest());
        EXPECT_TRUE(Interactable(GetParam().button));
        const Snapshot before = Take();
        EXPECT_TRUE(ui().PressButton(GetParam().button));
        ui().Wait(2);
        return before;
    }
    ::testing::AssertionResult Acted(const Snapshot& before) {
        if (!WaitTrayAtRest()) return ::testing::AssertionFailure() << "the tray never came to rest";
        const Snapshot after = Take();
        const std::size_t was = before.boardIcons.size(), is = after.boardIcons.size();
        switch (GetParam().kind) {
            case Booster::Shuffle: {
                auto a = before.boardIcons, b = after.boardIcons;
                if (a == b) return ::testing::AssertionFailure() << "no icon moved";
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                if (a != b) return ::testing::AssertionFailure() << "the icons on the board changed";
                return ::testing::AssertionSuccess();
            }
            case Booster::Undo:
                if (is == was + 1 && after.tray + 1 == before.tray) return ::testing::AssertionSuccess();
                return ::testing::AssertionFailure()
                       << "board " << was << " -> " << is << ", tray " << before.tray << " -> " << after.tray;
            case Booster::AutoPick:
                if (before.group > 0 && is + before.group == was) return ::testing::AssertionSuccess();
                return ::testing::AssertionFailure()
                       << "board " << was << " -> " << is << " with a group of " << before.group;
        }
        return ::testing::AssertionFailure();
    }
    GameObject* Button() { return ui().FindObject(GetParam().button); }
    std::string Badge() { return Button()->Find("Badge/Count")->GetComponent<Text>()->text; }
    bool OffersAd() { return Button()->Find("AdsIcon")->ActiveSelf(); }
    DataManager::SavedDataIntObject* Uses() {
        return Asset<DataManager::SavedDataIntObject>(GetParam().saved);
    }
};

TEST_P(BoosterTest, SpendsSavedUsesThenOffersAnAdvertisementThatRefillsThem) {
    StartAtLevel(kLoopLevel);
    ASSERT_TRUE(WaitRewardReady());
    ASSERT_NE(Button(), nullptr);
    ASSERT_EQ(Uses()->Value(), 3);

    // Every saved use is spent on a press that acts at once; no advertisement is involved.
    for (int left = 2; left >= 0; --left) {
        const Snapshot before = Press();
        EXPECT_TRUE(Acted(before)) << "with " << left + 1 << " uses";
        EXPECT_EQ(Uses()->Value(), left);
        EXPECT_FALSE(adsService->Showing());
        EXPECT_EQ(Badge(), left > 0 ? std::to_string(left) : "");
        EXPECT_EQ(OffersAd(), left == 0);
    }

    // None left: the press shows an advertisement; closed early, it gives nothing.
    Snapshot before = Press();
    CancelAd();
    ASSERT_TRUE(WaitTrayAtRest());
    EXPECT_EQ(Take(), before) << "a cancelled advertisement applied the booster";
    EXPECT_EQ(Uses()->Value(), 0);
    EXPECT_TRUE(OffersAd());

    // Watched to the end: the booster acts and three uses are left.
    ASSERT_TRUE(WaitRewardReady());
    before = Press();
    WatchAd();
    EXPECT_TRUE(Acted(before));
    EXPECT_EQ(Uses()->Value(), 3);
    EXPECT_EQ(Badge(), "3");
    EXPECT_FALSE(OffersAd());
}

INSTANTIATE_TEST_SUITE_P(
    Boosters, BoosterTest,
    ::testing::Values(BoosterCase{"Shuffle", Booster::Shuffle, "booster_shuffle", Names::kBoosterShuffle},
                      BoosterCase{"Undo", Booster::Undo, "booster_undo", Names::kBoosterUndo},
                      BoosterCase{"AutoPick", Booster::AutoPick, "booster_autopick",
                                  Names::kBoosterAutoPick}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
