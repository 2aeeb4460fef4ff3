// The tile's refusal shake and the nearly full tray's warning, on small in-code levels.
#include <gtest/gtest.h>

#include <cmath>

#include "puzzle/level_tutorial.h"
#include "puzzle_fixture.h"

using namespace GameComponents;
using PuzzleTesting::Row;
using PuzzleTesting::Tile;

namespace {

// Shaking is the answer to a press on a tile that can't be picked. These tests drive it through
// real presses and frames, and check that the swing stays a visual offset that leaves the tile's
// place, its covering and later moves as they were.
class ShakeTest : public PuzzleTesting::PuzzleTest {
  protected:
    // Tile 0 lies over tile 1; tiles 2.. are free and far away.
    void Covering() {
        std::vector<Puzzle::TemplateTile> tiles = {Tile(0, 0, 0), Tile(0.5f, 0.25f, 0.1f)};
        for (auto& t : Row(4, 0, 5)) tiles.push_back(t);
        Play(Template(tiles));
        // Six different icons, so no triple can clear and take tiles away in the middle of a test.
        SetIcons({0, 1, 2, 3, 4, 5});
        for (int i = 0; i < 6; ++i) Cell(i)->onBlocked.AddListener([this] { ++blocked; });
    }
    int blocked = 0;
};

TEST_F(ShakeTest, ACoveredOrLockedTileShakesAndKnocksOnceAFreeOneIsPicked) {
    Covering();
    struct Case {
        int tile;
        bool lock;
        bool blocked;
        bool picked;
    };
    // Tile 1 is covered, tile 2 is free but locked, tile 3 is free. Tile 0 is never pressed, so
    // tile 1 stays covered.
    const Case cases[] = {{1, false, true, false}, {2, true, true, false}, {3, false, false, true}};
    for (const Case& c : cases) {
        if (c.lock) Cell(c.tile)->SetActiveClick(false);
        // The counter is shared by all six tiles and keeps growing, so each case looks at the
        // difference its own press makes.
        const int before = blocked;
        Press(c.tile);
        EXPECT_EQ(blocked - before, c.blocked ? 1 : 0) << c.tile;
        EXPECT_EQ(Cell(c.tile)->Shaking(), c.blocked) << c.tile;
        EXPECT_EQ(!OnBoard(c.tile), c.picked) << c.tile;
    }
}

// The second press comes while the tile is off its resting place. If the swing took that position
// as its new centre, the tile would end up shifted, which the exact comparison at the end would
// catch.
TEST_F(ShakeTest, TheShakeSwingsThenReturnsExactlyAndCoversNothingMeanwhile) {
    Covering();
    CellView* covered = Cell(1);
    const Platform::Vector3 rest = covered->gameObject()->LocalPosition();
    const Platform::Vector2 centre = covered->Center();
    Press(1);
    Frames(3);
    Press(1);  // a second tap restarts the swing from the same place
    float widest = 0;
    // The limit of 60 frames keeps a shake that never ends from hanging the test; it fails on the
    // Shaking check after the loop instead.
    for (int frame = 0; frame < 60 && covered->Shaking(); ++frame) {
        Frames(1);
        const Platform::Vector3 p = covered->gameObject()->LocalPosition();
        widest = std::max(widest, std::abs(p.x - rest.x));
        EXPECT_EQ(p.y, rest.y);
        EXPECT_EQ(p.z, rest.z);
        // The board's geometry is that of the resting place while the tile swings.
        EXPECT_EQ(covered->Center(), centre) << frame;
        EXPECT_TRUE(board->IsTopCell(*Cell(0)));
        EXPECT_FALSE(board->IsTopCell(*covered));
    }
    EXPECT_FALSE(covered->Shaking());
    EXPECT_GT(widest, 0.05f) << "the tile should visibly swing";
    // The swing is bounded by a share of the tile's width; the small addition only absorbs float
    // rounding.
    EXPECT_LE(widest, CellView::kShakeWidth * covered->size.x + 1e-5f);
    EXPECT_EQ(covered->gameObject()->LocalPosition(), rest);
    EXPECT_EQ(covered->ShakeOffset(), 0);
}

// Tile 1 becomes free while it is still swinging, so it can be picked with an offset applied. Were
// that offset kept as part of its place, the tile would rest beside its slot or come back shifted
// after the undo.
TEST_F(ShakeTest, ATilePickedMidSwingGoesToTheTrayAndComesBackToItsPlaceOnUndo) {
    Covering();
    CellView* covered = Cell(1);
    const Platform::Vector3 home = covered->gameObject()->Position();
    Press(1);
    Frames(2);
    Press(0);  // uncovers it
    Frames(2);
    // Guards the setup: if the swing had already ended, the next press would be an ordinary pick
    // and prove nothing.
    ASSERT_TRUE(covered->Shaking());
    Press(1);
    ASSERT_FALSE(OnBoard(1));
    EXPECT_FALSE(covered->Shaking());
    ASSERT_TRUE(SettleTray());
    // Tile 0 was picked first and the icons differ, so tile 1 rests in the second slot, index 1.
    EXPECT_EQ(covered->gameObject()->LocalPosition().x, tray->SlotTarget(1));
    level->Undo();
    ASSERT_TRUE(SettleTray());
    ASSERT_TRUE(OnBoard(1));
    EXPECT_EQ(covered->gameObject()->Position(), home);
}

// Levels here are a single row with nothing covered, so tiles can be pressed in whatever order a
// test needs. The listener is added after the level is set up, so the recorded changes start with
// the test's own presses.
class TrayWarningTest : public PuzzleTesting::PuzzleTest {
  protected:
    void Level(const std::vector<int>& iconsByTile, int maxStackCount = 7) {
        Play(Template(Row(static_cast<int>(iconsByTile.size())), maxStackCount));
        SetIcons(iconsByTile);
        tray->onNearlyFullChanged.AddListener([this](bool warn) { changes.push_back(warn); });
    }
    int GlowsShown() const {
        int n = 0;
        // A slot may have no glow object, so a null one counts as not shown.
        for (int k = 0; k < tray->MaxStackCount(); ++k)
            if (const auto* g = tray->WarningGlow(k); g && g->gameObject()->ActiveSelf()) ++n;
        return n;
    }
    std::vector<bool> changes;
};

// Seven different icons never form a triple, so the free slots run from 6 down to 0. The warning
// covers 2 and 1 and goes out at 0, when no slot is left to light.
TEST_F(TrayWarningTest, TheFreeSlotsGlowAtOneOrTwoLeftAndNotOtherwise) {
    Level({0, 1, 2, 3, 4, 5, 6});
    for (int i = 0; i < 7; ++i) {
        Press(i);
        const int free = 7 - (i + 1);
        const bool warn = free == 1 || free == 2;
        EXPECT_EQ(tray->NearlyFull(), warn) << free;
        EXPECT_EQ(GlowsShown(), warn ? free : 0) << free;
    }
    // The event reports flips, not presses: going from two free slots to one adds no second true.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// Five tiles leave slots 5 and 6 glowing. The second 0 is inserted beside the first, giving 0, 0,
// 1, 2, 3, 4, so the tile that comes to rest in slot 5 is the pushed one with icon 4. The third 0
// completes the triple, and its clearing leaves four tiles and three free slots, one too many for
// a warning.
TEST_F(TrayWarningTest, AGlowSitsWhereTheNextTileWillRestAndGoesWhenATripleFreesSlots) {
    Level({0, 1, 2, 3, 0, 0, 4});
    for (int i = 0; i < 4; ++i) Press(i);
    ASSERT_TRUE(SettleTray());
    Press(6);
    ASSERT_TRUE(tray->NearlyFull());
    ASSERT_TRUE(SettleTray());
    // Read before the next press, so the position promised by the glow can be compared with where
    // a tile really settles.
    const float glowX = tray->WarningGlow(5)->gameObject()->LocalPosition().x;
    EXPECT_EQ(tray->WarningGlow(5)->size, Cell(0)->Size());
    Press(4);  // joins the first 0 and pushes the others along: two free slots are left
    ASSERT_TRUE(SettleTray());
    EXPECT_EQ(GlowsShown(), 1);
    EXPECT_EQ(tray->Stack().back()->Transform()->LocalPosition().x, glowX);
    Press(5);  // the triple of 0 clears once it rests
    ASSERT_TRUE(SettleTray());
    EXPECT_EQ(tray->Stack().size(), 4u);
    EXPECT_FALSE(tray->NearlyFull());
    EXPECT_EQ(GlowsShown(), 0);
    // The warning goes out once and does not flicker back while the triple lands and clears.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

}  // namespace
