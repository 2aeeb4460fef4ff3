// The tray: insertion next to equal icons, the slide into slots, clearing resting triples, the
// full-tray check and the gold of a triple.
#include <gtest/gtest.h>

#include "puzzle_fixture.h"

using namespace GameComponents;
using PuzzleTesting::Row;

namespace {

// Counts the two tray events that the tests compare with the tray's contents. Frames move the
// tiles, so a test can look at the tray before, during and after a slide.
class TrayTest : public PuzzleTesting::PuzzleTest {
  protected:
    // A level of n free tiles with the given icons, playable.
    void Level(const std::vector<int>& iconsByTile, int maxStackCount = 7) {
        // Icons are forced after the level is set up. Each call plays a new level with its own
        // tray, hence the new subscriptions; the counters are not reset here, so a test that plays
        // several levels clears them itself.
        Play(Template(Row(static_cast<int>(iconsByTile.size())), maxStackCount));
        SetIcons(iconsByTile);
        tray->OnFullStack.Subscribe([this] { ++fullStack; });
        tray->OnTripleDestroyed.Subscribe([this] { ++triples; });
    }
    int fullStack = 0;
    int triples = 0;
};

TEST_F(TrayTest, NewTileJoinsTheRunOfItsIcon) {
    struct Case {
        std::vector<int> picks;  // icons, in pick order
        std::vector<int> tray;
    };
    // Picks 2, 1, 2, 0, 1 fill the tray as 2; 2 1; 2 2 1; 2 2 1 0; 2 2 1 1 0. A known icon goes
    // behind its run and pushes the rest right, a new one goes to the end. No case has three of a
    // kind, so nothing clears.
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, 1}},       {{0, 0, 1, 1}, {0, 0, 1, 1}},
        {{0, 1, 2}, {0, 1, 2}},       {{2, 1, 2, 0, 1}, {2, 2, 1, 1, 0}},
        {{3, 4, 4, 3}, {3, 3, 4, 4}},
    };
    for (const Case& c : cases) {
        Level(c.picks);
        // No frame runs between the presses or before the check: order and parent are settled at
        // the press, and only the positions follow later.
        for (int i = 0; i < static_cast<int>(c.picks.size()); ++i) Press(i);
        EXPECT_EQ(TrayIcons(), c.tray);
        for (int i = 0; i < static_cast<int>(c.picks.size()); ++i)
            EXPECT_EQ(Cell(i)->gameObject()->Parent(), tray->gameObject());
    }
}

TEST_F(TrayTest, TilesSlideIntoSlotsCentredOnTheTray) {
    Level({0, 1, 2, 3, 4}, 5);
    for (int i = 0; i < 5; ++i) Press(i);
    EXPECT_FALSE(tray->AtRest());
    ASSERT_TRUE(SettleTray());
    // Slots are one unit apart, so slot k of n lies at k - (n - 1) / 2: with five slots the first
    // is at -2, with seven at -3.
    const float expected[] = {-2, -1, 0, 1, 2};
    for (int k = 0; k < 5; ++k) {
        const auto p = tray->Stack()[static_cast<std::size_t>(k)]->Transform()->LocalPosition();
        // Compared exactly, because a tile that has come to rest must sit on its slot and not
        // merely near it.
        EXPECT_EQ(p, (Platform::Vector3{expected[k], 0, StackingStoreView::kCellLocalZ})) << k;
    }
    EXPECT_FLOAT_EQ(tray->StackPercent(), 1);
    EXPECT_TRUE(tray->StackFull());
}

TEST_F(TrayTest, TripleClearsInTheFrameItsThirdTileComesToRest) {
    Level({0, 0, 0, 1, 2, 3});
    // The presses give the tray 0, 0, 0, 3: the second and third tile of the triple push the far
    // one to the right.
    Press(0);
    Press(5);  // a far tile keeps sliding while the triple forms
    Press(1);
    Press(2);
    for (int frame = 0; frame < 600 && triples == 0; ++frame) {
        Frames(1);
        int resting = 0;
        for (int i = 0; i < 3; ++i)
            if (tray->Stack().size() > 3 &&
                std::none_of(tray->MovingCells().begin(), tray->MovingCells().end(),
                             [&](const auto& r) { return r.Get() == Cell(i); }))
                ++resting;
        if (triples == 0) {
            // Three at rest with no clear in that frame means the tray reacted too late.
            EXPECT_LT(resting, 3) << "three resting tiles of one icon must clear in frame " << frame;
        }
    }
    ASSERT_EQ(triples, 1);
    EXPECT_EQ(TrayIcons(), std::vector<int>{3});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Cell(i)->gameObject()->ActiveSelf());
    EXPECT_DOUBLE_EQ(gold->Money(), 15);
    EXPECT_DOUBLE_EQ(goldInLevel->Money(), 15);
    ASSERT_TRUE(SettleTray());
    // The tile left over moves up to the first of seven slots, at -3.
    EXPECT_EQ(tray->Stack()[0]->Transform()->LocalPosition().x, -3);
}

// Two of A rest, a B rests to their right, and the third A comes from far away: B makes room for
// it and comes to rest long before it arrives. Neither B's arrival nor a clearing asked for in
// between may clear the A that is still on its way.
TEST_F(TrayTest, ATripleWaitsForItsLastTileToStopSliding) {
    std::vector<Puzzle::TemplateTile> tiles = Row(5);
    tiles.push_back(PuzzleTesting::Tile(60, 0));
    Play(Template(tiles));
    SetIcons({0, 0, 1, 1, 1, 0});
    tray->OnTripleDestroyed.Subscribe([this] { ++triples; });
    Press(0);
    Press(1);
    Press(2);
    ASSERT_TRUE(SettleTray());
    Press(5);
    ASSERT_EQ(TrayIcons(), (std::vector<int>{0, 0, 0, 1}));
    // Read before the clear, since the slots are filled anew once the triple is gone. The second
    // listener notes where the last tile is at the moment the event is raised.
    const float restX = tray->SlotTarget(2);
    Platform::Vector3 atClear{};
    tray->OnTripleDestroyed.Subscribe([&] { atClear = Cell(5)->gameObject()->LocalPosition(); });

    Frames(1);
    ASSERT_TRUE(std::any_of(tray->MovingCells().begin(), tray->MovingCells().end(),
                            [&](const auto& r) { return r.Get() == Cell(5); }));
    tray->TryDestroyStack();
    EXPECT_EQ(triples, 0) << "cleared while the third tile slides";
    // The tile that made room is at rest once its x equals the target of slot 3. Thirty frames are
    // enough for that short move, while the far tile is still on its way.
    ASSERT_TRUE(
        RunUntil([&] { return tray->SlotTarget(3) == Cell(2)->gameObject()->LocalPosition().x; }, 30));
    EXPECT_EQ(triples, 0) << "the tile that made room came to rest and cleared the sliding triple";
    EXPECT_TRUE(Cell(5)->gameObject()->ActiveSelf());

    ASSERT_TRUE(RunUntil([this] { return triples == 1; }));
    EXPECT_FLOAT_EQ(atClear.x, restX) << "the triple cleared before its last tile reached its slot";
    EXPECT_FLOAT_EQ(atClear.y, 0);
    EXPECT_EQ(TrayIcons(), std::vector<int>{1});
}

// A window rests while nothing is due; the tray must not be what keeps it awake once its tiles
// are in their slots, and must be again as soon as a tile comes or its warning breathes.
TEST_F(TrayTest, ATrayAtRestIsDueAgainOnlyWhenATileComesOrTheWarningShows) {
    Level({0, 1, 2, 3, 4, 5}, 7);
    const auto trayDue = [this] {
        const Platform::World::TaskWake wake = world.NextTaskWake();
        return wake.everyFrame && wake.by == tray;
    };
    Press(0);
    Press(1);
    ASSERT_TRUE(SettleTray());
    Frames(2);
    EXPECT_FALSE(trayDue()) << "two tiles at rest, no warning";
    Press(2);
    EXPECT_TRUE(trayDue()) << "a tile came";
    ASSERT_TRUE(SettleTray());
    Frames(2);
    EXPECT_FALSE(trayDue());
    Press(3);
    Press(4);
    ASSERT_TRUE(SettleTray());
    Frames(2);
    ASSERT_TRUE(tray->NearlyFull());
    EXPECT_TRUE(trayDue()) << "the warning's glow breathes every frame";
}

TEST_F(TrayTest, TilesLeftOfAClearedTripleCloseUpAfterIt) {
    // The triple clears inside the tray's own step; the tile beyond it moves only from the next.
    Level({0, 0, 1, 0});
    for (int i = 0; i < 4; ++i) Press(i);
    ASSERT_TRUE(RunUntil([this] { return triples == 1; }));
    ASSERT_TRUE(SettleTray()) << "the tile beyond the triple never closed up";
    ASSERT_EQ(TrayIcons(), std::vector<int>{1});
    EXPECT_FLOAT_EQ(Cell(2)->gameObject()->LocalPosition().x, tray->SlotTarget(0));
}

TEST_F(TrayTest, LeftmostIconClearsFirstAndAFourthTileStays) {
    // Seven different icons fill the tray without a clear, so the icons can be changed on resting
    // tiles. Setting an icon starts no clearing by itself; the call further down does.
    Level({0, 1, 2, 3, 4, 5, 6});
    for (int i = 0; i < 7; ++i) Press(i);
    ASSERT_TRUE(SettleTray());
    ASSERT_EQ(triples, 0);
    // Resting tiles A B A B A B B: both icons have three; A is leftmost.
    const int relabel[] = {8, 9, 8, 9, 8, 9, 9};
    std::vector<ICellView*> slots;
    // The stack shrinks as triples go, so the seven tiles are kept here under their first slot
    // numbers.
    for (const auto& r : tray->Stack()) slots.push_back(r.Get());
    for (int k = 0; k < 7; ++k) slots[static_cast<std::size_t>(k)]->SetIconIndex(relabel[k]);
    std::vector<std::vector<int>> hiddenAtEachTriple;
    tray->OnTripleDestroyed.Subscribe([&] {
        std::vector<int> hidden;
        for (int k = 0; k < 7; ++k)
            if (!slots[static_cast<std::size_t>(k)]->Transform()->ActiveSelf()) hidden.push_back(k);
        hiddenAtEachTriple.push_back(hidden);
    });
    tray->TryDestroyStack();
    // One call clears both triples, one after the other, and raises an event for each once its
    // tiles are hidden. The first list holds slots 0, 2, 4; the second adds 1, 3, 5. The fourth
    // tile of the other icon, in slot 6, stays.
    ASSERT_EQ(hiddenAtEachTriple.size(), 2u);
    EXPECT_EQ(hiddenAtEachTriple[0], (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(hiddenAtEachTriple[1], (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(tray->Stack().size(), 1u);
    EXPECT_EQ(tray->Stack()[0].Get(), slots[6]);
}

TEST_F(TrayTest, FullTrayFailsOnlyWhenNoTripleIsLeftAndNothingMoves) {
    struct Case {
        std::vector<int> icons;
        int slots;
        int triples;
        int full;
    };
    const Case cases[] = {
        {{0, 0, 0}, 3, 1, 0},     // the last tile completes a triple
        {{0, 1, 0, 0}, 4, 1, 0},  // likewise, with another icon waiting
        {{0, 1, 2}, 3, 0, 1},     // nothing to clear
        {{0, 1, 2, 3, 4, 5, 6}, 7, 0, 1},
    };
    for (const Case& c : cases) {
        fullStack = triples = 0;
        Level(c.icons, c.slots);
        int fullFrame = -1, restFrame = -1;
        for (int i = 0; i < static_cast<int>(c.icons.size()); ++i) Press(i);
        // All 300 frames are run even after an event, so a full-tray notice that repeats would be
        // counted and fail the test.
        for (int frame = 0; frame < 300; ++frame) {
            Frames(1);
            if (fullStack == 1 && fullFrame < 0) fullFrame = frame;
            if (restFrame < 0 && tray->MovingCells().empty()) restFrame = frame;
        }
        EXPECT_EQ(triples, c.triples) << c.icons.size();
        EXPECT_EQ(fullStack, c.full) << c.icons.size();
        if (c.full) {
            // The notice has to come in the very frame the last tile stops: sooner, a triple could
            // still form; later, the player would wait on a lost tray.
            EXPECT_EQ(fullFrame, restFrame);
        }
    }
}

TEST_F(TrayTest, RemovingASlidingTileIsLoggedAndTheRestCloseUp) {
    Level({0, 1, 2});
    Press(0);
    Press(1);
    Press(2);
    Frames(2);
    ASSERT_FALSE(tray->MovingCells().empty());
    // A sliding tile may be removed: the tray logs an error, yet takes it out and closes the gap.
    // Tile 2 then goes from slot 2 to slot 1 of seven, at 1 - 3 = -2.
    tray->RemoveCell(Cell(1));
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, "Remove Moving Cell"));
    EXPECT_EQ(TrayIcons(), (std::vector<int>{0, 2}));
    ASSERT_TRUE(RunUntil([this] { return tray->MovingCells().empty(); }));
    EXPECT_FLOAT_EQ(Cell(2)->gameObject()->LocalPosition().x, -2);
}

TEST_F(TrayTest, EveryTripleRaisesTheClearingSoundOnce) {
    Level({0, 0, 0, 1, 1, 1});
    int sounds = 0;
    tray->eventPlaySoundDestroy.AddListener(std::function<void()>([&] { ++sounds; }));
    for (int i = 0; i < 6; ++i) Press(i);
    ASSERT_TRUE(RunUntil([this] { return tray->Stack().empty(); }));
    // The sound belongs to the triple, not to its tiles: six tiles give two sounds, and two
    // triples at 15 gold each give 30.
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(triples, 2);
    EXPECT_DOUBLE_EQ(gold->Money(), 30);
}

}  // namespace
