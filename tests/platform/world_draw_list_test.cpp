#include "platform/world_draw_list.h"

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/render.h"
#include "support/test_world.h"

namespace {

using namespace Platform;

class WorldDrawListTest : public TestSupport::WorldTest {
  protected:
    WorldDrawListTest() {
        Camera::SetScreenSize(100, 200);
        camera = scene().CreateObject("Camera")->AddComponent<Camera>();
        camera->orthographicSize = 10;  // 10 pixels a unit on a 200-pixel-high screen
    }
    SpriteRenderer* Sprite(const char* name, Vector3 at, int order = 0) {
        GameObject* g = scene().CreateObject(name);
        g->SetPosition(at);
        auto* s = g->AddComponent<SpriteRenderer>();
        s->size = {1, 1};
        s->sortingOrder = order;
        return s;
    }
    std::vector<WorldDrawItem> Collect() {
        std::vector<WorldDrawItem> items;
        CollectWorldDrawItems(world, *camera, 100, 200, Color{0, 0, 0, 1}, true, items);
        return items;
    }
    Camera* camera = nullptr;
};

TEST_F(WorldDrawListTest, FarToNearThenSortingOrderThenSceneOrderAndNothingOffTheScreen) {
    SpriteRenderer* nearLow = Sprite("NearLow", {0, 0, 1});
    SpriteRenderer* far = Sprite("Far", {0, 0, 5});
    SpriteRenderer* nearHigh = Sprite("NearHigh", {0, 0, 1}, 3);
    SpriteRenderer* nearLowLater = Sprite("NearLowLater", {1, 0, 1});
    Sprite("WayLeft", {-100, 0, 1});
    Sprite("Hidden", {0, 0, 1})->gameObject()->SetActive(false);
    const std::vector<WorldDrawItem> items = Collect();
    std::vector<Renderer*> order;
    for (const WorldDrawItem& it : items) order.push_back(it.renderer);
    EXPECT_EQ(order, (std::vector<Renderer*>{far, nearLow, nearLowLater, nearHigh}));
}

TEST_F(WorldDrawListTest, ALookChangesWithWhatTheRendererShowsAndWithTheCamera) {
    SpriteRenderer* s = Sprite("S", {0, 0, 1});
    const std::uint64_t first = Collect()[0].look;
    EXPECT_EQ(Collect()[0].look, first);
    s->color = Color{1, 0, 0, 1};
    const std::uint64_t tinted = Collect()[0].look;
    EXPECT_NE(tinted, first);
    camera->orthographicSize = 11;
    EXPECT_NE(Collect()[0].look, tinted);
}

// A frame's items with the given looks.
std::vector<WorldDrawItem> Frame(std::initializer_list<std::uint64_t> looks) {
    std::vector<WorldDrawItem> items;
    for (std::uint64_t l : looks) items.push_back({nullptr, 0, 0, 0, l, false});
    return items;
}

TEST(StillLayerTest, APictureIsDrawnOnceThingsStandStillAndKeptWhileTheyDo) {
    StillLayer layer;
    // The first frame has nothing to compare with.
    const auto a = Frame({1, 2, 3});
    StillLayer::Plan p = layer.Decide(a, 100, 200);
    EXPECT_EQ(p.kept, 0u);
    EXPECT_EQ(p.redraw, 0u);
    layer.FrameDone(a, p.kept);
    // The same frame again: all of it stood still, worth a picture.
    p = layer.Decide(a, 100, 200);
    EXPECT_EQ(p.redraw, 3u);
    layer.Drawn(a, p.redraw, 100, 200);
    layer.FrameDone(a, 3);
    EXPECT_EQ(layer.Kept(), 3u);
    // The last item moves: the picture's first two still hold, but they are not worth a new one.
    const auto b = Frame({1, 2, 9});
    p = layer.Decide(b, 100, 200);
    EXPECT_EQ(p.kept, 0u) << "the kept picture showed the moved item too";
    EXPECT_EQ(p.redraw, 2u);
    layer.Drawn(b, p.redraw, 100, 200);
    layer.FrameDone(b, 2);
    // Nothing changed in the picture's part: it holds, and a short new still run is not redrawn.
    p = layer.Decide(Frame({1, 2, 9}), 100, 200);
    EXPECT_EQ(p.kept, 2u);
    EXPECT_EQ(p.redraw, 0u);
    // Another screen size makes the picture useless.
    p = layer.Decide(Frame({1, 2, 9}), 101, 200);
    EXPECT_EQ(p.kept, 0u);
    EXPECT_EQ(layer.Rebuilds(), 2);
}

TEST(StillLayerTest, AKeptPictureIsRedrawnOnlyWhenTheStillPartGrowsByEnough) {
    StillLayer layer;
    std::vector<WorldDrawItem> items;
    for (std::uint64_t i = 0; i < 30; ++i) items.push_back({nullptr, 0, 0, 0, i, false});
    std::vector<WorldDrawItem> moving = items;
    for (std::size_t i = 2; i < moving.size(); ++i) moving[i].look += 100;
    layer.FrameDone(moving, 0);
    layer.Drawn(moving, 2, 100, 200);  // the picture of the first two
    layer.FrameDone(moving, 2);
    struct Case {
        std::size_t stillFor;  // items that now stand still as they were last frame
        std::size_t redraw;
    };
    for (const Case c :
         {Case{2 + StillLayer::kGrowth - 1, 0}, Case{2 + StillLayer::kGrowth, 2 + StillLayer::kGrowth}}) {
        StillLayer copy = layer;
        std::vector<WorldDrawItem> last = moving, now = moving;
        for (std::size_t i = 0; i < now.size(); ++i)
            if (i >= c.stillFor) now[i].look += 1000;
        copy.FrameDone(last, 2);
        const StillLayer::Plan p = copy.Decide(now, 100, 200);
        EXPECT_EQ(p.kept, 2u);
        EXPECT_EQ(p.redraw, c.redraw) << c.stillFor << " still";
    }
}

}  // namespace
