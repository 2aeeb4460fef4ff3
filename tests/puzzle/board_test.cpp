// Tiles and the layered board: overlap, layers, free tiles, painting and the fade-in.
#include <gtest/gtest.h>

#include "puzzle/board_view.h"
#include "puzzle_fixture.h"

using namespace GameComponents;
using Platform::Color;
using PuzzleTesting::Row;
using PuzzleTesting::Tile;

namespace {

class BoardTest : public PuzzleTesting::PuzzleTest {};

TEST_F(BoardTest, OverlapIsStrictAndLayerComesFromRoundedZ) {
    struct Case {
        Puzzle::TemplateTile a, b;
        bool overlap;
    };
    // Two unit tiles at 0 and 1 both have an edge at 0.5 and do not overlap; at 0.999 they share
    // 0.001 and do. In the last case the small tile lies inside the wide one in x, but reaches
    // from 0.35 to 0.85 in y, where the wide one ends at 0.5.
    const Case cases[] = {
        {Tile(0, 0), Tile(1, 0), false},          // shared edge
        {Tile(0, 0), Tile(1, 1), false},          // shared corner
        {Tile(0, 0), Tile(0.5f, 0.5f), true},     // half offset
        {Tile(0, 0), Tile(0.999f, 0), true},      // a sliver
        {Tile(0, 0, 0, 2, 2), Tile(0, 0), true},  // contained
        {Tile(0, 0), Tile(0, 1.5f), false},       // apart
        {Tile(0, 0, 0, 3, 1), Tile(1.25f, 0.6f, 0, 0.5f, 0.5f), true},
    };
    for (const Case& c : cases) {
        Create(Template({Tile(c.a.x, c.a.y, 0, c.a.size.x, c.a.size.y),
                         Tile(c.b.x, c.b.y, 0.1f, c.b.size.x, c.b.size.y), Tile(20, 20)}));
        // Asked in both directions, since overlap must not depend on which tile is asked or on
        // which one is nearer.
        EXPECT_EQ(Cell(0)->CheckCollide(*Cell(1)), c.overlap) << c.b.x << "," << c.b.y;
        EXPECT_EQ(Cell(1)->CheckCollide(*Cell(0)), c.overlap) << c.b.x << "," << c.b.y;
    }

    // The layer is ten times z, rounded to the nearest whole number: 0.14 gives 1.4 and layer 1,
    // 0.16 gives 1.6 and layer 2. Rounding also protects values such as 0.7, which a float holds
    // slightly too small and which cutting off could turn into 6.
    const std::pair<float, int> deeps[] = {{0, 0}, {0.1f, 1}, {0.14f, 1}, {0.16f, 2}, {0.2f, 2}, {0.7f, 7}};
    std::vector<Puzzle::TemplateTile> tiles;
    for (int i = 0; i < 6; ++i) tiles.push_back(Tile(static_cast<float>(i) * 2, 0, deeps[i].first));
    Create(Template(tiles));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Cell(i)->GetDeep(), deeps[i].second) << deeps[i].first;
}

TEST_F(BoardTest, FreeTilesFollowTheTilesStillOnTheBoard) {
    // 0 covers 1 (half offset, nearer); 2 touches 1 along an edge only; 3 and 4 overlap in one layer.
    Create(Template({Tile(0, 0, 0), Tile(0.5f, 0.5f, 0.1f), Tile(1.5f, 0.5f, 0), Tile(5, 0, 0.2f),
                     Tile(5.5f, 0, 0.2f), Tile(9, 9, 0)}));
    board->Init();
    EXPECT_FALSE(board->IsTopCell(*Cell(1)));
    EXPECT_TRUE(board->IsTopCell(*Cell(0)));
    EXPECT_TRUE(board->IsTopCell(*Cell(2)));
    // Tiles 3 and 4 overlap, but they share layer 2, and a tile is covered just by one in a nearer
    // layer, so both are free.
    EXPECT_TRUE(board->IsTopCell(*Cell(3)));
    EXPECT_TRUE(board->IsTopCell(*Cell(4)));

    board->UpdateCellStatus();
    // A covered tile is tinted 0.7 grey and a free one white. The colour changes when
    // UpdateCellStatus runs, while IsTopCell answers from the list at the moment it is asked.
    EXPECT_EQ(Cell(1)->PropertyBlock().GetColor(CellView::ColorPropertyID), (Color{0.7f, 0.7f, 0.7f, 1}));
    EXPECT_EQ(Cell(0)->PropertyBlock().GetColor(CellView::ColorPropertyID), Color::White());

    // The cover leaves the board: free at once, white after the next repaint.
    std::erase_if(board->ActiveCells(), [this](const auto& r) { return r.Get() == Cell(0); });
    EXPECT_TRUE(board->IsTopCell(*Cell(1)));
    board->UpdateCellStatus();
    EXPECT_EQ(Cell(1)->PropertyBlock().GetColor(CellView::ColorPropertyID), Color::White());
    // The renderer carries the block the tile wrote.
    EXPECT_EQ(Cell(1)->targetRenderer->PropertyBlock(), Cell(1)->PropertyBlock());
}

TEST_F(BoardTest, InitCollectsActiveTilesInHierarchyOrderAndCountsLayers) {
    Create(Template({Tile(0, 0, 0), Tile(2, 0, 0), Tile(0, 0, 0.1f), Tile(2, 0, 0.1f), Tile(0, 0, 0.3f),
                     Tile(9, 0, 0.3f)}));
    // Deactivated before Init, which collects the active tiles; that is why index 3 is left out of
    // the expected order below.
    Cell(3)->gameObject()->SetActive(false);
    board->Init();
    ASSERT_EQ(board->ActiveCells().size(), 5u);
    const int expected[] = {0, 1, 2, 4, 5};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(board->ActiveCells()[static_cast<std::size_t>(k)].Get(), Cell(expected[k]));
    // The tiles lie in layers 0, 1 and 3. The gap at 2 is not counted, so the number of layers
    // with content is 3 and not the highest layer plus one.
    EXPECT_EQ(board->DeepHaveContent(), 3);
    EXPECT_EQ(board->Deeps().size(), 3u);
}

TEST_F(BoardTest, PaintingWritesTheShaderValues) {
    icons->textures = {{"emoji:a"}, {"emoji:b"}, {"emoji:c"}};
    Create(Template(Row(3)));
    CellView* c = Cell(0);
    // With three textures the index wraps: 3 shows the first again, and 7 leaves remainder 1 and
    // shows the second. IconIndex still returns the number that was set, unwrapped.
    const std::pair<int, std::string> iconCases[] = {
        {0, "emoji:a"}, {2, "emoji:c"}, {3, "emoji:a"}, {7, "emoji:b"}};
    for (const auto& [index, texture] : iconCases) {
        c->SetIconIndex(index);
        EXPECT_EQ(c->IconIndex(), index);
        EXPECT_EQ(c->PropertyBlock().GetTexture(CellView::MainTex1NameID).name, texture) << index;
    }
    c->SetActiveClick(false);
    // The fallback of -1 tells a value that was never written from a real 0, which the next check
    // expects.
    EXPECT_FLOAT_EQ(c->PropertyBlock().GetFloat(CellView::DarknessPropertyId, -1), 1);
    c->SetActiveClick(true);
    EXPECT_FLOAT_EQ(c->PropertyBlock().GetFloat(CellView::DarknessPropertyId, -1), 0);
    c->SetBrightness(0.25f);
    EXPECT_FLOAT_EQ(c->targetRenderer->PropertyBlock().GetFloat(CellView::BrightnessPropertyId), 0.25f);
    EXPECT_EQ(c->targetRenderer->material, "Tile");
}

TEST_F(BoardTest, PressRaisesClickOnlyWhenClickableAndListenedTo) {
    Create(Template(Row(3)));
    CellView* c = Cell(0);
    c->OnPress();  // nobody listens: nothing to do
    int clicks = 0;
    c->SubscribeOnCellClick([&] { ++clicks; });
    c->SubscribeOnCellClick([&] { ++clicks; });
    c->OnPress();
    EXPECT_EQ(clicks, 2);
    c->SetActiveClick(false);
    c->OnPress();
    EXPECT_EQ(clicks, 2);
    // Clicks are allowed again before the listeners are cleared, so the silence that follows can
    // come just from having no listeners.
    c->SetActiveClick(true);
    c->ClearListener();
    c->OnPress();
    EXPECT_EQ(clicks, 2);
}

TEST_F(BoardTest, FadeInReportsOnceWhenEveryLayerHasFinished) {
    Create(Template({Tile(0, 0, 0), Tile(0, 0, 0.1f), Tile(0, 0, 0.2f)}));
    board->Init();
    int finished = 0;
    board->PlayFadeInAnimation([&] { ++finished; });
    // The layer events are sent by hand, without running a frame, and out of order. The callback
    // has to wait for layers 0, 1 and 2 all to have reported, not for three reports.
    board->OnDeepFadeAnimFinished(1);
    board->OnDeepFadeAnimFinished(1);  // a repeat counts once
    board->OnDeepFadeAnimFinished(0);
    EXPECT_EQ(finished, 0);
    board->OnDeepFadeAnimFinished(2);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(logs.Contains("Finished!"));
    board->OnDeepFadeAnimFinished(2);
    EXPECT_EQ(finished, 1);

    // Through the board's own animation: the per-layer events end the fade-in.
    board->PlayFadeInAnimation([&] { ++finished; });
    EXPECT_TRUE(RunUntil([&] { return finished == 2; }, 300));
    // Once the callback has come, another second's worth of frames at 60 per second gives a late
    // layer event the chance to raise it twice.
    Frames(60);
    EXPECT_EQ(finished, 2);
    EXPECT_FLOAT_EQ(Cell(0)->targetRenderer->alpha, 1);
}

TEST_F(BoardTest, EmptyBoardHasZeroBoundsAndNeverFinishesFading) {
    Create(Template(Row(3)));
    for (int i = 0; i < 3; ++i) Cell(i)->Hide();
    board->Init();
    EXPECT_EQ(board->DeepHaveContent(), 1);  // the layer object still holds the hidden tiles
    // With no active tiles there is nothing to measure, and the result must be zero corners
    // instead of the starting extremes of a minimum and maximum search.
    const auto [min, max] = board->GetBounds();
    EXPECT_EQ(min, Platform::Vector3{});
    EXPECT_EQ(max, Platform::Vector3{});

    for (DeepView* d : board->Deeps()) Platform::Destroy(d->gameObject());
    // Destroyed objects go at the end of the frame, so one frame has to pass before Init can find
    // the board without layers.
    Frames(1);
    board->Init();
    EXPECT_EQ(board->DeepHaveContent(), 0);
    bool called = false;
    board->PlayFadeInAnimation([&] { called = true; });
    Frames(120);
    // Without layers no layer can finish, so the callback does not come. A caller must not wait
    // for it on an empty board.
    EXPECT_FALSE(called);
}

TEST_F(BoardTest, BoundsAndCellCountLog) {
    Create(Template({Tile(-1, 2, 0, 2, 1), Tile(3, -1, 0.1f), Tile(0, 0, 0.2f), Tile(8, 8, 0)}));
    const auto [min, max] = board->GetBounds();
    // The left edge is that of the first tile, two wide around -1. The lower edge is that of the
    // second, one high around -1. The tile at (8, 8) sets both upper edges, at 8.5.
    EXPECT_EQ(min, (Platform::Vector3{-2, -1.5f, 0}));
    EXPECT_EQ(max, (Platform::Vector3{8.5f, 8.5f, 0}));
    board->DebugLogCellCount();
    // Four tiles cannot be split into threes, and their count is logged as an error; six can, and
    // theirs is logged as information.
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, "Cell Count:4"));
    Create(Template(Row(6)));
    board->DebugLogCellCount();
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, "Cell Count:6"));
}

TEST_F(BoardTest, IconTableWrapsAnyIndex) {
    IconResources table;
    table.textures = {{"emoji:a"}, {"emoji:b"}};
    EXPECT_EQ(table.GetTexture(2).name, "emoji:a");
    // In C++ -1 % 2 is -1, so a plain remainder would point before the start of the table. The
    // index has to wrap to the last entry instead.
    EXPECT_EQ(table.GetTexture(-1).name, "emoji:b");
    table.textures.clear();
    // An empty table has to be handled before the wrap, where it would mean a division by zero.
    EXPECT_TRUE(table.GetTexture(0).Empty());
}

}  // namespace
