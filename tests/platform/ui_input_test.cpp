// Pointer input through the interface layer and onto world objects.
#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "support/test_world.h"

using namespace Platform;

namespace {

// Counts presses and clicks separately, so a test can tell a press that was blocked from one whose
// release landed elsewhere.
class Tap : public Component, public IPointerClickHandler, public IPointerDownHandler {
    TM_COMPONENT(Tap)
  public:
    int clicks = 0, downs = 0;
    void OnPointerClick(const PointerEventData&) override { ++clicks; }
    void OnPointerDown(const PointerEventData&) override { ++downs; }
};

class UiInputTest : public TestSupport::WorldTest {
  protected:
    UiInputTest() {
        // With an orthographic size of 10 the 1280 pixels of height span 20 world units, or 64
        // pixels per unit. The tap positions in the tests rest on this scale.
        Camera::SetScreenSize(720, 1280);
        Input::Reset();
        UiSystem::Install();
        scene().CreateObject("Camera")->AddComponent<Camera>()->orthographicSize = 10;
        canvas = scene().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
    }
    ~UiInputTest() override { Input::Reset(); }

    GameObject* MakeTile(const char* name, Vector3 pos) {
        GameObject* g = scene().CreateObject(name);
        g->SetPosition(pos);
        // Two units are 128 pixels, so a tile at the origin reaches 64 pixels from the screen
        // centre in each direction.
        g->AddComponent<BoxCollider2D>()->size = {2, 2};
        return g;
    }
    void TapAt(Vector2 screen) {
        // Press and release are both queued before the one frame that handles them, so a complete
        // tap takes a single step.
        Input::QueuePointerDown(screen);
        Input::QueuePointerUp(screen);
        Frames(1);
    }
    GameObject* canvas;
};

TEST_F(UiInputTest, NearestWorldObjectGetsTheTap) {
    auto* far = MakeTile("far", {0, 0, 0.2f})->AddComponent<Tap>();
    // Shifted by half a unit, this box still covers the origin; both tiles lie under the tap and
    // only the depth decides, with the lower z winning.
    auto* near = MakeTile("near", {0.5f, 0, 0.1f})->AddComponent<Tap>();
    TapAt({360, 640});  // the screen centre is world (0, 0)
    EXPECT_EQ(near->clicks, 1);
    EXPECT_EQ(far->clicks, 0);
}

TEST_F(UiInputTest, ButtonAboveTheWorldSwallowsTheTap) {
    auto* tile = MakeTile("tile", {0, 0, 0})->AddComponent<Tap>();
    GameObject* b = canvas->CreateChild("button");
    auto* rt = b->AddComponent<RectTransform>();
    // The button reaches 50 pixels above and below the centre, the tile 64. A tap at y = 700 is 60
    // off the centre, past the button but still on the tile.
    rt->sizeDelta = {200, 100};
    b->AddComponent<Image>();
    auto* button = b->AddComponent<Button>();
    int pressed = 0;
    button->onClick.AddListener([&] { ++pressed; });

    TapAt({360, 640});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(tile->clicks, 0);
    // The press must be swallowed too, not just the click.
    EXPECT_EQ(tile->downs, 0);

    button->interactable = false;
    TapAt({360, 640});
    EXPECT_EQ(pressed, 1) << "a non-interactable button still blocks but does not fire";
    EXPECT_EQ(tile->clicks, 0);

    TapAt({360, 900});  // beside the button
    EXPECT_EQ(tile->clicks, 0) << "outside the tile's hit area";
    TapAt({360, 700});
    EXPECT_EQ(tile->clicks, 1);
}

TEST_F(UiInputTest, ReleaseElsewhereIsNoClick) {
    auto* tile = MakeTile("tile", {0, 0, 0})->AddComponent<Tap>();
    Input::QueuePointerDown({360, 640});
    // This corner is 350 pixels left of the centre, about 5.5 units, and so well outside the tile.
    Input::QueuePointerMove({10, 10});
    Input::QueuePointerUp({10, 10});
    Frames(1);
    EXPECT_EQ(tile->downs, 1);
    EXPECT_EQ(tile->clicks, 0);
}

// Something over the whole game takes the keys it answers for; the game reads the others, and
// all of them again once the capture is gone.
TEST_F(UiInputTest, AKeyCaptureKeepsItsKeysFromTheGame) {
    bool capturing = true;
    // The flag is captured by reference and read for every key asked about, so the test can end
    // the capture without installing another function.
    Input::SetKeyCapture([&capturing](Key k) { return capturing && k == Key::Back; });
    Input::QueueKeyDown(Key::Back);
    Input::QueueKeyDown(Key::Enter);
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(Key::Back));
    EXPECT_FALSE(Input::GetKey(Key::Back));
    EXPECT_TRUE(Input::GetKeyDown(Key::Enter));
    // Both keys are released before the next part, so that the later Back counts as a new press.
    Input::QueueKeyUp(Key::Back);
    Input::QueueKeyUp(Key::Enter);
    Frames(1);

    capturing = false;
    Input::QueueKeyDown(Key::Back);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(Key::Back));
    Input::QueueKeyUp(Key::Back);
    // Removed before the test ends, because the function refers to a local variable that would be
    // gone.
    Input::SetKeyCapture(nullptr);
    Frames(1);
    Input::QueueKeyDown(Key::Back);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(Key::Back));
}

TEST_F(UiInputTest, AnchorsPivotsAndOffsets) {
    GameObject* panel = canvas->CreateChild("panel");
    auto* rt = panel->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 0};
    rt->sizeDelta = {-40, 200};
    rt->anchoredPosition = {0, 20};
    // The anchors span the canvas's bottom edge, so the width is 720 - 40 = 680. The pivot sits at
    // x = 360, which puts the left edge at 360 - 340 = 20; the anchored position lifts the bottom
    // to 20.
    EXPECT_EQ(rt->GetRect(), (Rect{20, 20, 680, 200}));
    rt->SetOffsetMin({10, 0});
    rt->SetOffsetMax({-10, 100});
    // Offsets count from the anchors: the left edge is 0 + 10 and the right edge 720 - 10 = 710,
    // giving a width of 700.
    EXPECT_EQ(rt->GetRect(), (Rect{10, 0, 700, 100}));
    panel->SetLocalScale({0.5f, 0.5f, 1});
    // Scaling works around the pivot at (360, 0): the width halves to 350 and the left edge moves
    // to 360 - 175 = 185, while the bottom stays at 0.
    EXPECT_EQ(rt->GetDrawnRect(), (Rect{185, 0, 350, 50}));
}

}  // namespace
