// The puzzle end to end: a fresh start plays the tutorial level by tapping tiles on screen, the
// result popup leads to the next level, boosters spend saved uses, and progress survives a
// restart.
#include <gtest/gtest.h>

#include <algorithm>

#include "level_fixture.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/object.h"
#include "puzzle/level_generator.h"
#include "puzzle/stacking_store_view.h"
#include "scenes/game_content.h"

using namespace Platform;
namespace Names = Content::AssetNames;

namespace {

class PuzzleFlowTest : public E2E::LevelGameTest {
  protected:
    // Taps a free, clickable tile, preferring one whose icon already waits in the tray.
    bool TapOneTile() {
        GameComponents::LevelView* level = Level();
        auto* tray = dynamic_cast<GameComponents::StackingStoreView*>(level->stackingStoreView.Value());
        if (!ui().WaitUntil([&] { return tray->AtRest(); }, 600)) return false;
        std::vector<int> waiting;
        for (const auto& r : tray->Stack()) waiting.push_back(r->IconIndex());
        GameComponents::ICellView* pick = nullptr;
        for (const auto& r : level->BoardView()->ActiveCells()) {
            auto* cell = dynamic_cast<GameComponents::CellView*>(r.Get());
            if (!cell || !cell->ActiveClick() || !level->BoardView()->IsTopCell(*cell)) continue;
            const bool matches = std::count(waiting.begin(), waiting.end(), cell->IconIndex()) > 0;
            if (!pick || matches) pick = cell;
            if (matches) break;
        }
        if (!pick) return false;
        ui().TapWorld(pick->Transform()->Position());
        ui().Wait(2);
        return true;
    }
    bool ClearBoard() {
        for (int guard = 0; guard < 300 && !Level()->BoardView()->ActiveCells().empty(); ++guard)
            if (!TapOneTile()) ui().Wait(5);
        return Level()->BoardView()->ActiveCells().empty();
    }
};

TEST_F(PuzzleFlowTest, FreshStartPlaysTheTutorialLevelToTheResultAndTheNextLevel) {
    auto* index = Asset<DataManager::SavedDataIntObject>(Names::kLevelIndex);
    auto* gold = Asset<DataManager::MoneyStoreObject>(Names::kGold);
    EXPECT_EQ(index->Value(), 0);
    ASSERT_TRUE(WaitPlayable());
    EXPECT_NE(Level()->gameObject()->Find("Tutorial"), nullptr) << "the first level teaches";
    ASSERT_TRUE(ClearBoard());
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 600));
    ASSERT_TRUE(WaitCoinsLanded());
    EXPECT_DOUBLE_EQ(gold->Value(), 45);
    ASSERT_TRUE(ui().PressButton("NextButton"));
    ui().Wait(2);
    EXPECT_FALSE(ui().IsOpen("PopupGameResult"));
    EXPECT_EQ(index->Value(), 1);
    ASSERT_TRUE(WaitPlayable());
    EXPECT_EQ(Level()->gameObject()->Find("Tutorial"), nullptr);

    // A booster with saved uses spends one.
    auto* shuffles = Asset<DataManager::SavedDataIntObject>(Names::kBoosterShuffle);
    const int before = shuffles->Value();
    ASSERT_TRUE(ui().PressButton("booster_shuffle"));
    ui().Wait(2);
    EXPECT_EQ(shuffles->Value(), before - 1);

    // Progress reaches the disk with the pause save and survives a restart.
    world().SendApplicationPause(true);
    Restart();
    EXPECT_EQ(Asset<DataManager::SavedDataIntObject>(Names::kLevelIndex)->Value(), 1);
    EXPECT_DOUBLE_EQ(Asset<DataManager::MoneyStoreObject>(Names::kGold)->Value(), 45);
    EXPECT_EQ(Asset<DataManager::SavedDataIntObject>(Names::kBoosterShuffle)->Value(), before - 1);
    ASSERT_TRUE(WaitPlayable());
    EXPECT_EQ(Level()->gameObject()->Find("Tutorial"), nullptr) << "the saved level, not the tutorial";
}

}  // namespace
