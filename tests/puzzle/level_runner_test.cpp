// Level objects built from templates, and whole deals played headless through them.
#include "puzzle/level_runner.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/random.h"
#include "puzzle/deal.h"
#include "puzzle_fixture.h"
#include "scenes/game_content.h"

using namespace GameComponents;
using PuzzleTesting::Tile;

namespace {

class LevelBuilderTest : public PuzzleTesting::PuzzleTest {};

TEST_F(LevelBuilderTest, TemplateIsInactiveAndItsCopyOwnsItsOwnParts) {
    const auto t = Template({Tile(0, 0, 0.1f), Tile(1, 0, 0.1f), Tile(0.5f, 0, 0), Tile(3, 0, 0.2f),
                             Tile(4, 0, 0.1f), Tile(5, 0, 0.2f)});
    LevelView* tmpl = Puzzle::BuildLevelTemplate(t, Settings(), scene());
    EXPECT_FALSE(tmpl->gameObject()->ActiveSelf());
    level = Puzzle::InstantiateLevel(*tmpl);
    EXPECT_TRUE(level->gameObject()->ActiveInHierarchy());
    board = dynamic_cast<BoardView*>(level->BoardView());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->gameObject()->Parent(), level->gameObject());
    // One layer object per deep value, in the order the layers first appear; tiles in file order.
    std::vector<int> deeps;
    for (DeepView* d : board->Deeps()) deeps.push_back(d->DeepIndex());
    EXPECT_EQ(deeps, (std::vector<int>{1, 0, 2}));
    board->Init();
    const int order[] = {0, 1, 4, 2, 3, 5};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(board->ActiveCells()[static_cast<std::size_t>(k)].Get(), Cell(order[k]));
    // References inside the copy point into the copy.
    auto* trayView = dynamic_cast<StackingStoreView*>(level->stackingStoreView.Value());
    ASSERT_NE(trayView, nullptr);
    EXPECT_EQ(trayView->gameObject()->Parent(), level->gameObject());
    EXPECT_EQ(trayView->cellDestroyViewGenerator->gameObject()->Parent(), trayView->gameObject());
    EXPECT_EQ(board->anim->gameObject(), board->gameObject());
    EXPECT_EQ(Cell(0)->targetRenderer->gameObject(), Cell(0)->gameObject());
    EXPECT_EQ(trayView->maxStackCount, t.maxStackCount);
    EXPECT_NE(tmpl->stackingStoreView.Value(), level->stackingStoreView.Value());
}

TEST_F(LevelBuilderTest, TapOnAFreeTileThroughInputPicksIt) {
    Play(Template({Tile(0, 0, 0), Tile(0.5f, 0, 0.1f), Tile(3, 0, 0)}));
    // The covered tile's visible half: the tap lands on it, and the level refuses it.
    const auto tap = [&](Platform::Vector2 at) {
        const auto s = camera->WorldToScreenPoint({at.x, at.y, 0});
        Platform::Input::QueuePointerDown(s.XY());
        Platform::Input::QueuePointerUp(s.XY());
        Frames(1);
    };
    tap({0.8f, 0});
    EXPECT_TRUE(OnBoard(1));
    EXPECT_TRUE(logs.Contains("Not Top Cell, Cannot Transfer!"));
    tap({0, 0});
    EXPECT_FALSE(OnBoard(0));
    EXPECT_EQ(tray->Stack().size(), 1u);
}

struct ShippedCase {
    const char* file;
    std::uint64_t seed;
};

class LevelRunnerTest : public TestSupport::WorldTest, public ::testing::WithParamInterface<ShippedCase> {};

TEST_P(LevelRunnerTest, DealsAsTheToolDoesAndPlaysToTheEnd) {
    const auto loaded =
        Puzzle::LoadLevelTemplate(std::string(Content::BuiltInContentDir()) + "/levels/" + GetParam().file);
    ASSERT_TRUE(loaded) << loaded.error;
    const Puzzle::LevelTemplate& t = *loaded.value;
    Puzzle::StrongBot bot;
    const Puzzle::RunResult r = Puzzle::RunLevel(t, GetParam().file, GetParam().seed, bot);

    Platform::SeededRandom random(GetParam().seed);
    const auto deal = Puzzle::DealIcons(t, random);
    ASSERT_TRUE(deal);
    ASSERT_EQ(r.tiles.size(), t.tiles.size());
    for (const Puzzle::RunTile& tile : r.tiles)
        EXPECT_EQ(tile.icon, (*deal)[static_cast<std::size_t>(tile.id)]);

    EXPECT_EQ(r.missedTaps, 0);
    ASSERT_NE(r.outcome, Puzzle::RunOutcome::Stalled);
    if (r.outcome == Puzzle::RunOutcome::Cleared) {
        EXPECT_EQ(r.picks.size(), t.tiles.size());
        EXPECT_DOUBLE_EQ(r.goldEarned, 5.0 * static_cast<double>(t.tiles.size()));
    }
    int cleared = 0;
    for (const Puzzle::RunPick& p : r.picks) {
        EXPECT_TRUE(std::binary_search(p.free.begin(), p.free.end(), p.tile));
        EXPECT_LE(static_cast<int>(p.tray.size()), t.maxStackCount);
        cleared += p.cleared;
    }
    EXPECT_DOUBLE_EQ(r.goldEarned, 15.0 * cleared);

    const auto json = nlohmann::json::parse(r.TraceJson());
    EXPECT_EQ(json["seed"], GetParam().seed);
    EXPECT_EQ(json["maxStackCount"], t.maxStackCount);
    EXPECT_EQ(json["tiles"].size(), t.tiles.size());
    EXPECT_EQ(json["picks"].size(), r.picks.size());
    EXPECT_EQ(json["result"], Puzzle::ToString(r.outcome));
    EXPECT_TRUE(json["picks"][0].contains("free"));
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelRunnerTest,
                         ::testing::Values(ShippedCase{"intro_01.json", 1}, ShippedCase{"intro_04.json", 7},
                                           ShippedCase{"loop_05.json", 3}));

class LevelRunnerBotsTest : public TestSupport::WorldTest {};

TEST_F(LevelRunnerBotsTest, RandomBotFailsSomeDealsOfABigLevel) {
    const auto loaded =
        Puzzle::LoadLevelTemplate(std::string(Content::BuiltInContentDir()) + "/levels/loop_20.json");
    ASSERT_TRUE(loaded) << loaded.error;
    int failed = 0;
    for (std::uint64_t seed = 0; seed < 3; ++seed) {
        auto bot = Puzzle::MakeBot("random", seed);
        const auto r = Puzzle::RunLevel(*loaded.value, "loop_20", seed, *bot);
        failed += r.outcome == Puzzle::RunOutcome::Failed ? 1 : 0;
        if (r.outcome == Puzzle::RunOutcome::Failed) {
            EXPECT_EQ(static_cast<int>(r.picks.back().tray.size()), loaded.value->maxStackCount);
        }
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(Puzzle::MakeBot("nobody", 0), nullptr);
}

}  // namespace
