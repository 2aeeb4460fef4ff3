/*
 * Checks the tile-picking rules and the solver built on them, first on hand-made boards and then
 * against a plain exhaustive search. Model turns tile centres into a PuzzleModel, and a PlayState
 * holds the tiles left and the icons in the tray, which Pick changes in place. Icons travel beside
 * the model in a vector indexed by tile number, so both must keep the same order. Replays and
 * Reference rely on Pick and StatusOf, so a mistake in those rules would distort the solver
 * comparisons too; the pick tests pin them down separately.
 */
#include "puzzle/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace Puzzle {
namespace {

// The centre of a tile and its layer. A smaller deep is nearer to the player and covers larger
// ones.
struct Spot {
    float x, y;
    int deep;
};

// Turns each centre into two corners, half a width and half a height away: centre (0.5, 0) of a
// unit tile spans 0 to 1 across and -0.5 to 0.5 down. Tile numbers follow the order of spots.
PuzzleModel Model(const std::vector<Spot>& spots, int maxStackCount, float w = 1, float h = 1) {
    std::vector<ModelTile> tiles;
    for (const Spot& s : spots)
        tiles.push_back({{s.x - w / 2, s.y - h / 2}, {s.x + w / 2, s.y + h / 2}, s.deep});
    return PuzzleModel(std::move(tiles), maxStackCount);
}

// One layer, all free.
PuzzleModel Row(int n, int maxStackCount) {
    std::vector<Spot> spots;
    // Centres two units apart leave a full unit between tiles, so nothing overlaps.
    for (int i = 0; i < n; ++i) spots.push_back({static_cast<float>(2 * i), 0, 0});
    return Model(spots, maxStackCount);
}

// Replays a pick order from the start and tells whether it wins.
bool Replays(const PuzzleModel& m, const std::vector<int>& icons, const std::vector<int>& order) {
    PlayState s = PlayState::Start(m);
    for (int t : order) {
        const PickOutcome o = Pick(m, icons, s, t);
        if (o == PickOutcome::NotFree || o == PickOutcome::TrayFull) return false;
        // Checked after every pick, because an order that fills the tray on the way is no win even
        // if later picks would fit.
        if (StatusOf(m, s) == PlayStatus::Lost) return false;
    }
    // An order that stops early ends in Playing and is refused here.
    return StatusOf(m, s) == PlayStatus::Won;
}

TEST(PuzzleModelTest, OnlyStrictOverlapWithANearerLayerCovers) {
    const struct {
        const char* what;
        Spot other;
        bool othersCoversIt;  // tile 0 covers tile 1 (layer 1 at the origin)
        bool itCoversOther;
    } cases[] = {
        {"directly above", {0, 0, 0}, true, false},
        {"half a tile off", {0.5f, 0.5f, 0}, true, false},
        {"sharing an edge", {1, 0, 0}, false, false},
        {"touching a corner", {1, 1, 0}, false, false},
        {"overlapping by a hair", {0.999f, 0, 0}, true, false},
        {"same layer", {0.5f, 0, 1}, false, false},
        {"farther layer", {0.5f, 0, 2}, false, true},
    };
    for (const auto& c : cases) {
        // The other tile is number 0 and the tile at the origin number 1, spanning -0.5 to 0.5. At
        // x = 1 the other starts exactly at 0.5 and only touches; at 0.999 it starts at 0.499 and
        // overlaps.
        const PuzzleModel m = Model({c.other, {0, 0, 1}}, 7);
        EXPECT_EQ(m.CoveredBy(1).Test(0), c.othersCoversIt) << c.what;
        // The same relation read from the covering side: the two lookups must agree, or freeing
        // tiles and finding blocked ones would differ.
        EXPECT_EQ(m.Covers(0).Test(1), c.othersCoversIt) << c.what;
        EXPECT_EQ(m.CoveredBy(0).Test(1), c.itCoversOther) << c.what;
        EXPECT_EQ(m.IsFree(1, m.AllTiles()), !c.othersCoversIt) << c.what;
        EXPECT_EQ(m.IsFree(0, m.AllTiles()), !c.itCoversOther) << c.what;
    }
}

TEST(PuzzleModelTest, ATileIsFreedWhenItsLastCoverLeaves) {
    // Two tiles of layer 0 rest on one of layer 1.
    const PuzzleModel m = Model({{-0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0, 1}}, 7);
    // The model never changes during play. Which tiles are gone is held only in this set, and
    // IsFree judges against it.
    TileSet board = m.AllTiles();
    EXPECT_FALSE(m.IsFree(2, board));
    board.Reset(0);
    EXPECT_FALSE(m.IsFree(2, board));
    board.Reset(1);
    EXPECT_TRUE(m.IsFree(2, board));
    // Only tile 2 is left, so the count shows that removed tiles are not reported as free.
    EXPECT_EQ(m.FreeTiles(board).Count(), 1);
}

TEST(PickTest, TilesJoinTheirIconAndTriplesClear) {
    const PuzzleModel m = Row(8, 7);
    //                            A  B  A  B  C  A  C  C
    const std::vector<int> icons = {0, 1, 0, 1, 2, 0, 2, 2};
    PlayState s = PlayState::Start(m);
    const struct {
        int tile;
        PickOutcome outcome;
        std::vector<int> tray;
    } steps[] = {
        {0, PickOutcome::Added, {0}},
        {1, PickOutcome::Added, {0, 1}},
        {2, PickOutcome::Added, {0, 0, 1}},        // a new A joins the A
        {3, PickOutcome::Added, {0, 0, 1, 1}},     // a new B joins the B at the end
        {4, PickOutcome::Added, {0, 0, 1, 1, 2}},  // a new icon goes to the end
        {5, PickOutcome::Cleared, {1, 1, 2}},      // the third A clears all three
        {6, PickOutcome::Added, {1, 1, 2, 2}},
        {7, PickOutcome::Cleared, {1, 1}},
    };
    // One state runs through all steps, so each expected tray builds on the one before. At tile 5
    // the tray 0 0 1 1 2 takes a third 0 and drops to 1 1 2.
    for (const auto& step : steps) {
        EXPECT_EQ(Pick(m, icons, s, step.tile), step.outcome) << "tile " << step.tile;
        EXPECT_EQ(s.tray, step.tray) << "tile " << step.tile;
        // The tile leaves the board whether it was added or completed a triple.
        EXPECT_FALSE(s.board.Test(step.tile));
    }
}

TEST(PickTest, RefusedPicksChangeNothing) {
    const PuzzleModel covered = Model({{0, 0, 0}, {0, 0, 1}, {2, 0, 0}}, 7);
    PlayState s = PlayState::Start(covered);
    const std::vector<int> icons = {0, 0, 0};
    const PlayState before = s;
    // Tile 1 lies under tile 0, while -1 and 3 are outside the three tiles. A bad number gets the
    // same answer as a covered tile and must not reach the tile data.
    for (int t : {1, -1, 3}) {
        EXPECT_EQ(Pick(covered, icons, s, t), PickOutcome::NotFree) << t;
        EXPECT_EQ(s.board, before.board);
        EXPECT_EQ(s.tray, before.tray);
    }

    // A full tray takes nothing more, even a tile that would complete a triple.
    const PuzzleModel row = Row(6, 3);
    const std::vector<int> rowIcons = {0, 1, 2, 0, 1, 2};
    PlayState full = PlayState::Start(row);
    for (int t : {0, 1, 2}) Pick(row, rowIcons, full, t);
    EXPECT_EQ(StatusOf(row, full), PlayStatus::Lost);
    // Tile 3 is free, as all of the row is, so the refusal comes from the tray alone.
    EXPECT_EQ(Pick(row, rowIcons, full, 3), PickOutcome::TrayFull);
    EXPECT_EQ(full.tray.size(), 3u);
    EXPECT_TRUE(full.board.Test(3));
}

TEST(PickTest, TheTrayClearsBeforeItCountsAsFull) {
    // Seven slots, the seventh tile completes a triple: the level goes on.
    const PuzzleModel m = Row(9, 7);
    const std::vector<int> icons = {0, 1, 1, 2, 2, 3, 0, 0, 3};
    PlayState s = PlayState::Start(m);
    // Six picks leave 0 1 1 2 2 3. Tile 6 brings only the second 0, so the seventh slot fills
    // without a triple and the level is lost.
    for (int t = 0; t < 6; ++t) Pick(m, icons, s, t);
    EXPECT_EQ(s.tray.size(), 6u);
    EXPECT_EQ(Pick(m, icons, s, 6), PickOutcome::Added);
    EXPECT_EQ(StatusOf(m, s), PlayStatus::Lost);

    PlayState t = PlayState::Start(m);
    // Tile 6 replaces tile 5 here, so the six slots hold two 0s. Tile 7 is the third 0: the triple
    // leaves, four icons remain and play continues.
    for (int k : {0, 1, 2, 3, 4, 6}) Pick(m, icons, t, k);
    EXPECT_EQ(Pick(m, icons, t, 7), PickOutcome::Cleared);
    EXPECT_EQ(StatusOf(m, t), PlayStatus::Playing);
}

// Three columns of three tiles stacked straight: A B C / B C A / C A B from the top.
PuzzleModel Columns(int maxStackCount) {
    std::vector<Spot> spots;
    // Columns are the outer loop, so tile number is 3 * column + depth, and the icon list reads
    // one column at a time from the top.
    for (int col = 0; col < 3; ++col)
        for (int depth = 0; depth < 3; ++depth) spots.push_back({static_cast<float>(2 * col), 0, depth});
    return Model(spots, maxStackCount);
}
// With three slots the first three picks must share an icon, but the three copies of each icon lie
// at three different depths. After taking a 0 from the first column no other 0 is free, so that
// tray always fills up.
const std::vector<int> kColumnIcons = {0, 1, 2, 1, 2, 0, 2, 0, 1};

// In each group the third tile is centred between the two above it and overlaps both by half, so
// both must go before it is free. Freeing the third copy of either icon means holding two 1s and
// two 0s: four slots are then full, while a fifth leaves room for the clearing pick.
const std::vector<Spot> kCrossedPairs = {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 1},
                                         {4, 0, 0}, {5, 0, 0}, {4.5f, 0, 1}};

TEST(SolveTest, HandMadeBoards) {
    const struct {
        const char* what;
        PuzzleModel model;
        std::vector<int> icons;
        SolveOutcome outcome;
    } cases[] = {
        {"one triple", Row(3, 7), {4, 4, 4}, SolveOutcome::Winnable},
        {"triples in a row, tray of three", Row(6, 3), {0, 1, 0, 1, 0, 1}, SolveOutcome::Winnable},
        {"columns, tray of three", Columns(3), kColumnIcons, SolveOutcome::Unwinnable},
        {"columns, tray of seven", Columns(7), kColumnIcons, SolveOutcome::Winnable},
        {"three icons, tray of three", Row(9, 3), {0, 1, 2, 0, 1, 2, 0, 1, 2}, SolveOutcome::Winnable},
        // The last A lies under two Bs and the last B under two As.
        {"crossed pairs, tray of four",
         Model(kCrossedPairs, 4),
         {1, 1, 0, 0, 0, 1},
         SolveOutcome::Unwinnable},
        {"crossed pairs, tray of five", Model(kCrossedPairs, 5), {1, 1, 0, 0, 0, 1}, SolveOutcome::Winnable},
        {"empty board", Row(0, 7), {}, SolveOutcome::Winnable},
    };
    for (const auto& c : cases) {
        const SolveResult r = Solve(c.model, c.icons, 1'000'000);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        // Several orders may win, so the order is not compared with a fixed one: it must use every
        // tile and win when replayed. The empty board passes with an empty order, since it counts
        // as won from the start.
        if (r.outcome == SolveOutcome::Winnable) {
            EXPECT_EQ(static_cast<int>(r.pickOrder.size()), c.model.TileCount()) << c.what;
            EXPECT_TRUE(Replays(c.model, c.icons, r.pickOrder)) << c.what;
        }
    }
}

TEST(SolveTest, StartsFromAPositionInPlay) {
    const PuzzleModel m = Row(6, 4);
    const std::vector<int> icons = {0, 0, 1, 1, 1, 0};
    PlayState s = PlayState::Start(m);
    Pick(m, icons, s, 0);
    Pick(m, icons, s, 2);  // tray A B
    SolveOptions options;
    const SolveResult r = Solve(m, icons, s, options);
    ASSERT_EQ(r.outcome, SolveOutcome::Winnable);
    // The order covers only the tiles still on the board, 6 - 2 = 4, not the picks already made.
    EXPECT_EQ(r.pickOrder.size(), 4u);
    // Continues on the same state that was given to Solve, so this also relies on the solver
    // leaving its starting position unchanged.
    for (int t : r.pickOrder) EXPECT_NE(Pick(m, icons, s, t), PickOutcome::NotFree);
    EXPECT_EQ(StatusOf(m, s), PlayStatus::Won);

    PlayState full = PlayState::Start(m);
    // The tray holds icons, not tile numbers. Four icons fill the tray of four, so the position is
    // already lost although every tile is still on the board.
    full.tray = {2, 3, 4, 5};
    EXPECT_EQ(Solve(m, icons, full, options).outcome, SolveOutcome::Unwinnable);
}

TEST(SolveTest, RunsOutOfBudgetAsUnknown) {
    // A larger budget proves this same board unwinnable, so Unknown here shows that running out is
    // never reported as a proof.
    const SolveResult r = Solve(Columns(3), kColumnIcons, 0);
    EXPECT_EQ(r.outcome, SolveOutcome::Unknown);
    EXPECT_EQ(r.nodes, 0u);
    const SolveResult some = Solve(Columns(3), kColumnIcons, 2);
    EXPECT_EQ(some.outcome, SolveOutcome::Unknown);
    EXPECT_LE(some.nodes, 2u);
}

// Every pick order, remembering lost boards: slow, plain and independent of the solver's pruning.
bool Reference(const PuzzleModel& m, const std::vector<int>& icons, const PlayState& s,
               std::set<std::vector<int>>& lost) {
    // Each call tries every free tile and recurses, so the answer is true as soon as one
    // continuation wins.
    if (StatusOf(m, s) == PlayStatus::Won) return true;
    if (StatusOf(m, s) == PlayStatus::Lost) return false;
    // The tiles left are enough as a key. From an empty starting tray, the tray holds the picked
    // count of each icon modulo 3, whatever the order: four picked 0s always leave one.
    std::vector<int> key;
    s.board.ForEach([&](int i) { key.push_back(i); });
    if (lost.contains(key)) return false;
    bool won = false;
    m.FreeTiles(s.board).ForEach([&](int t) {
        // ForEach cannot be stopped early, so once a win is found the remaining tiles are skipped
        // here.
        if (won) return;
        // Each branch gets its own copy, because Pick would otherwise change the position for the
        // tiles tried after it.
        PlayState next = s;
        Pick(m, icons, next, t);
        won = Reference(m, icons, next, lost);
    });
    if (!won) lost.insert(key);
    return won;
}

TEST(SolveTest, AgreesWithExhaustiveSearchOnRandomSmallBoards) {
    // A fixed seed, so a failing round can be run again.
    std::mt19937 rng(2024);
    int winnable = 0, unwinnable = 0;
    for (int round = 0; round < 300; ++round) {
        const int triples = 2 + static_cast<int>(rng() % 3);  // 6 ... 12 tiles
        std::vector<Spot> spots;
        while (static_cast<int>(spots.size()) < triples * 3) {
            // Half-unit positions give partial covers as well as straight stacks. Braces evaluate
            // from left to right, so the three random draws keep a fixed order.
            const Spot s{static_cast<float>(rng() % 7) * 0.5f, static_cast<float>(rng() % 5) * 0.5f,
                         static_cast<int>(rng() % 3)};
            // Two unit tiles of one layer closer than 1 on both axes would overlap, so the spot is
            // drawn again. Overlap between layers is wanted, since it creates the covers.
            const bool clash = std::any_of(spots.begin(), spots.end(), [&](const Spot& o) {
                return o.deep == s.deep && std::abs(o.x - s.x) < 1 && std::abs(o.y - s.y) < 1;
            });
            if (!clash) spots.push_back(s);
        }
        // Up to three icons, each on a multiple of three tiles.
        std::vector<int> icons;
        // Hands out icons in blocks of three before shuffling: with four triples, tiles 9 to 11
        // get 3 % 3 = 0 and icon 0 ends up with six tiles.
        for (int k = 0; k < triples * 3; ++k) icons.push_back((k / 3) % 3);
        std::shuffle(icons.begin(), icons.end(), rng);
        const PuzzleModel m = Model(spots, 3 + static_cast<int>(rng() % 2));

        // Fresh for every round, because the keys are bare tile numbers and mean nothing on
        // another board.
        std::set<std::vector<int>> lost;
        const bool expected = Reference(m, icons, PlayState::Start(m), lost);
        const SolveResult r = Solve(m, icons, 1'000'000);
        // Unknown has to be ruled out first; the next comparison would read it as not winnable.
        ASSERT_NE(r.outcome, SolveOutcome::Unknown);
        ASSERT_EQ(r.outcome == SolveOutcome::Winnable, expected) << "round " << round;
        if (expected) {
            ++winnable;
            ASSERT_TRUE(Replays(m, icons, r.pickOrder)) << "round " << round;
        } else {
            ++unwinnable;
        }
    }
    // Both answers must have been exercised for the comparison to mean anything.
    EXPECT_GT(winnable, 30);
    EXPECT_GT(unwinnable, 30);
}

}  // namespace
}  // namespace Puzzle

namespace Puzzle {
namespace {

// Boards where icons run out often (one to two triples each) and trays are tight, started from
// the beginning and from positions a few random picks in: the shortcut that takes an icon's last
// triple at once, and the budget that memo hits no longer spend, must not change any answer.
TEST(SolveTest, PruningAgreesWithExhaustiveSearchNearTheTrayLimit) {
    std::mt19937 rng(77);
    int winnable = 0, unwinnable = 0, fromPlay = 0;
    for (int round = 0; round < 400; ++round) {
        const int triples = 3 + static_cast<int>(rng() % 3);  // 9 ... 15 tiles
        std::vector<Spot> spots;
        while (static_cast<int>(spots.size()) < triples * 3) {
            const Spot s{static_cast<float>(rng() % 6) * 0.5f, static_cast<float>(rng() % 4) * 0.5f,
                         static_cast<int>(rng() % 4)};
            const bool clash = std::any_of(spots.begin(), spots.end(), [&](const Spot& o) {
                return o.deep == s.deep && std::abs(o.x - s.x) < 1 && std::abs(o.y - s.y) < 1;
            });
            if (!clash) spots.push_back(s);
        }
        // Two to five icons, dealt in blocks of three. With five triples and four icons, icon 0
        // gets two triples and the others one each.
        const int kinds = 2 + static_cast<int>(rng() % 4);
        std::vector<int> icons;
        for (int k = 0; k < triples * 3; ++k) icons.push_back((k / 3) % kinds);
        std::shuffle(icons.begin(), icons.end(), rng);
        const PuzzleModel m = Model(spots, 3 + static_cast<int>(rng() % 3));

        PlayState from = PlayState::Start(m);
        // Makes up to three random picks and stops if the tray fills. A win is impossible this
        // early, as there are at least nine tiles.
        for (int k = static_cast<int>(rng() % 4); k > 0 && StatusOf(m, from) == PlayStatus::Playing; --k) {
            std::vector<int> free;
            m.FreeTiles(from.board).ForEach([&](int t) { free.push_back(t); });
            // The list cannot be empty here, because the nearest layer still on the board has
            // nothing above it, so the modulo never divides by zero.
            Pick(m, icons, from, free[rng() % free.size()]);
        }
        // Starts that are already lost are dropped and count towards none of the totals.
        if (StatusOf(m, from) != PlayStatus::Playing) continue;
        // Counts rounds with at least one tile already picked, so the last check can show that
        // positions in play were really covered.
        fromPlay += from.board.Count() < m.TileCount() ? 1 : 0;

        std::set<std::vector<int>> lost;
        // The memo key still holds for these starts, since they were reached by picks from an
        // empty tray.
        const bool expected = Reference(m, icons, from, lost);
        SolveOptions options;
        options.budgetNodes = 1'000'000;
        const SolveResult r = Solve(m, icons, from, options);
        ASSERT_NE(r.outcome, SolveOutcome::Unknown) << "round " << round;
        ASSERT_EQ(r.outcome == SolveOutcome::Winnable, expected) << "round " << round;
        if (expected) {
            ++winnable;
            PlayState s = from;
            // Replayed from the mid-game position, which Replays cannot do as it begins at the
            // start. Each pick must be accepted and leave the game in play while tiles remain;
            // only the last pick, which empties the board, may end it.
            for (const int t : r.pickOrder) {
                const PickOutcome o = Pick(m, icons, s, t);
                ASSERT_TRUE(o == PickOutcome::Added || o == PickOutcome::Cleared) << "round " << round;
                if (!s.board.Empty()) {
                    ASSERT_EQ(StatusOf(m, s), PlayStatus::Playing) << "round " << round;
                }
            }
            ASSERT_EQ(StatusOf(m, s), PlayStatus::Won) << "round " << round;
        } else {
            ++unwinnable;
        }
    }
    EXPECT_GT(winnable, 40);
    EXPECT_GT(unwinnable, 40);
    EXPECT_GT(fromPlay, 100);
}

}  // namespace
}  // namespace Puzzle
