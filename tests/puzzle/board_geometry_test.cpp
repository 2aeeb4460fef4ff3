// Free tiles while tiles and their layers move: the board's answer must follow every move, and
// tiles that are not the board's own kind are still asked through their interface.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "puzzle/board_view.h"
#include "puzzle_fixture.h"

using namespace GameComponents;
using Platform::Vector2;
using Platform::Vector3;
using PuzzleTesting::Tile;

namespace {

class BoardGeometryTest : public PuzzleTesting::PuzzleTest {
  protected:
    // Asks the board afresh for each tile and returns the answers in the order of the given list,
    // which lets a step compare them with one row of expected values.
    std::vector<bool> FreeNow(const std::vector<ICellView*>& cells) {
        std::vector<bool> out;
        for (ICellView* c : cells) out.push_back(board->IsTopCell(*c));
        return out;
    }
};

TEST_F(BoardGeometryTest, FreeTilesFollowTilesAndLayersThatMove) {
    // 0 (layer 0) half covers 1 (layer 1); 2 (layer 2) lies apart.
    Create(Template({Tile(0, 0, 0), Tile(0.5f, 0.5f, 0.1f), Tile(4, 0, 0.2f)}));
    // Init runs once, before the first move. The steps never call it again, so the board has to
    // notice each later move by itself.
    board->Init();
    struct Step {
        const char* name;
        std::function<void(const std::vector<CellView*>& cell, BoardView* b)> move;
        std::vector<bool> free;
        std::vector<int> deeps;
    };
    const std::vector<Step> steps = {
        {"as built", [](auto&, auto*) {}, {true, false, true}, {0, 1, 2}},
        {"the cover slides off its edge",
         [](auto& cell, auto*) {
             // Tile 0 now spans -1 to 0 in x and tile 1 spans 0 to 1. They share the edge at 0,
             // and touching is not covering, so tile 1 becomes free.
             cell[0]->SetCenter({-0.5f, 0});
         },
         {true, true, true},
         {0, 1, 2}},
        {"the apart tile slides over the lower one's corner (set in the front layer)",
         [](auto& cell, auto*) {
             // Tile 2 now spans 0.75 to 1.75 on both axes and tile 1 ends at 1, so they overlap by
             // a quarter at the corner. Its layer goes from 2 to 0, in front of tile 1, which
             // makes it the cover.
             cell[2]->SetCenter({1.25f, 1.25f});
         },
         {true, false, true},
         {0, 1, 0}},
        {"the lower tile comes to the very front",
         [](auto& cell, auto*) {
             Platform::GameObject* g = cell[1]->gameObject();
             // A depth of -0.1 gives layer -1: layers may be negative, and a lower number is
             // nearer. The same overlap now works the other way, and tile 2 is the covered one.
             g->SetPosition({g->Position().x, g->Position().y, -0.1f});
         },
         {true, true, false},
         {0, -1, 0}},
        {"the whole board moves: nothing changes between tiles",
         [](auto&, auto* b) {
             b->gameObject()->SetLocalPosition({10, -3, 0});
         },
         {true, true, false},
         {0, -1, 0}},
        {"the board moves in depth: every layer moves with it",
         [](auto&, auto* b) {
             Vector3 p = b->gameObject()->LocalPosition();
             // A step of 0.1 adds one to each layer, from 0, -1, 0 to 1, 0, 1. Their order is the
             // same as before, so the free tiles do not change.
             b->gameObject()->SetLocalPosition({p.x, p.y, p.z + 0.1f});
         },
         {true, true, false},
         {1, 0, 1}},
        {"the covered tile is taken out of its layer and set aside",
         [](auto& cell, auto*) {
             // The tile stays in the board's list, as nothing here removes it. Tile 2 becomes free
             // because tile 1 now lies far away, and depth 0.3 gives it layer 3.
             cell[1]->gameObject()->SetParent(nullptr);
             cell[1]->gameObject()->SetPosition({50, 50, 0.3f});
         },
         {true, true, true},
         {1, 3, 1}},
    };
    // Fetched once before the moves, so index 1 still means the same tile after it has left its
    // layer.
    const std::vector<CellView*> cells = {Cell(0), Cell(1), Cell(2)};
    for (const Step& s : steps) {
        s.move(cells, board);
        EXPECT_EQ(FreeNow({cells[0], cells[1], cells[2]}), s.free) << s.name;
        for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i]->GetDeep(), s.deeps[i]) << s.name;
    }
}

// A tile seen only through its interface, with its own idea of what it covers.
class FakeTile : public Platform::Component, public ICellView {
    TM_COMPONENT(FakeTile)
  public:
    Vector2 center, size{1, 1};
    int deep = 0;
    bool coversEverything = false;
    void MakeGray() override {}
    void MakeLight() override {}
    void Hide() override {}
    bool CheckCollide(const ICellView& other) const override {
        // The claim is one-sided: this tile says it collides, while the other tile, asked about
        // this one, would still go by the rectangles. That shows which of the two the board asks.
        if (coversEverything) return true;
        const Vector2 a = Min(), b = Max(), c = other.Min(), d = other.Max();
        return a.x < d.x && b.x > c.x && a.y < d.y && b.y > c.y;
    }
    Vector2 Center() const override { return center; }
    // The corners are worked out from center and size on each call, so a test can change those
    // fields directly without refreshing anything.
    Vector2 Min() const override { return center - size / 2; }
    Vector2 Max() const override { return center + size / 2; }
    Vector2 Size() const override { return size; }
    int GetDeep() const override { return deep; }
    Platform::SubscriptionId SubscribeOnCellClick(std::function<void()>) override { return {}; }
    void UnsubscribeOnCellClick(Platform::SubscriptionId) override {}
    void ClearListener() override {}
    Platform::GameObject* Transform() const override { return gameObject(); }
    int IconIndex() const override { return 0; }
    void SetIconIndex(int) override {}
    void SetActiveClick(bool) override {}
    bool ActiveClick() const override { return true; }
};

TEST_F(BoardGeometryTest, TilesOfAnotherKindAreAskedThroughTheirInterface) {
    Create(Template({Tile(0, 0, 0.1f), Tile(5, 0, 0.1f)}));
    board->Init();
    auto* fake = scene().CreateObject("fake")->AddComponent<FakeTile>();
    fake->center = {0.5f, 0};
    // Added by hand after Init, because the fake stands outside the board's hierarchy, from which
    // Init fills the list.
    board->ActiveCells().push_back(CellRef(fake));
    struct Case {
        const char* name;
        int deep;
        bool coversEverything;
        std::vector<bool> free;
        bool fakeFree;
    };
    // The fake spans 0 to 1 in x and overlaps tile 0, which ends at 0.5; tile 1 starts at 4.5. In
    // the third case tile 1 is covered as well, which can come just from the fake's own
    // CheckCollide. In the last the claim has no effect, because a cover must be in a nearer
    // layer.
    const Case cases[] = {
        {"nearer, over tile 0 only", 0, false, {false, true}, true},
        {"behind both", 2, false, {true, true}, false},
        {"nearer and claiming to cover everything", 0, true, {false, false}, true},
        {"in the same layer", 1, true, {true, true}, true},
    };
    for (const Case& c : cases) {
        fake->deep = c.deep;
        fake->coversEverything = c.coversEverything;
        EXPECT_EQ(FreeNow({Cell(0), Cell(1)}), c.free) << c.name;
        EXPECT_EQ(board->IsTopCell(*fake), c.fakeFree) << c.name;
    }
}

}  // namespace
