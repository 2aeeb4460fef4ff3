// The free-area measure, the level's camera fit and the generic camera fit.
#include "puzzle/layout.h"

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/render.h"
#include "puzzle/camera_fit.h"
#include "support/test_world.h"

namespace {

using GameComponents::ViewportPaddingData;
using Platform::Bounds;
using Platform::Camera;
using Platform::Vector3;

class LayoutTest : public TestSupport::WorldTest {
  protected:
    LayoutTest() { Camera::SetScreenSize(720, 1280); }
    ~LayoutTest() override { Camera::SetScreenSize(720, 1280); }

    Camera* MakeCamera(Vector3 at = {0, 0, -10}) {
        auto* go = scene().CreateObject("Camera");
        go->SetPosition(at);
        return go->AddComponent<Camera>();
    }
};

Bounds Board(float w, float h) {
    return {{-w / 2, -h / 2, 0}, {w / 2, h / 2, 0}};
}

TEST(BoardTrayGap, ShrinksLinearlyWithTheBoardBetweenFiveAndEightPointTwo) {
    struct Case {
        float w, h, share;
    } cases[] = {{4, 4, 1.0f}, {5, 5, 1.0f}, {9, 7, 0.2f}, {8.2f, 3, 0.2f},
                 {7, 6, 0.5f}, {6, 7, 0.5f}, {3, 8, 0.25f}};
    for (const auto& c : cases) {
        const auto l = GameComponents::ComputeLevelLayout(Board(c.w, c.h), {7, 1}, 0.5f, {}, {2.0f, 1, 0.5f});
        EXPECT_NEAR(l.gap, 2.0f * c.share, 1e-5f) << c.w << "x" << c.h;
    }
}

TEST(LevelLayout, WideScreensFitByHeightTallScreensByWidth) {
    // Content 7 x (6 + g + 1); paddings take 0.1 at the bottom and 0.2 at the top.
    const ViewportPaddingData pad{0, 0.1f, 0, 0.2f};
    const GameComponents::LevelLayoutSettings settings{1, 0, 0.5f};
    const Bounds board = Board(6, 6);
    const float gap = GameComponents::BoardTrayGap(6, 1);
    const float ph = (6 + gap + 1) / 0.7f, pw = 7.0f;

    const auto wide = GameComponents::ComputeLevelLayout(board, {7, 1}, 2.0f, pad, settings);
    EXPECT_NEAR(wide.orthographicSize, ph / 2, 1e-4f);
    const auto tall = GameComponents::ComputeLevelLayout(board, {7, 1}, 0.5f, pad, settings);
    EXPECT_NEAR(tall.orthographicSize, pw / (2 * 0.5f), 1e-4f);
    EXPECT_NEAR(tall.paddedWidth, pw, 1e-5f);
    EXPECT_NEAR(tall.paddedHeight, ph, 1e-4f);

    // The lower bound wins over a small fit; a landscape screen lowers it by its aspect, so a
    // small board there is drawn as large as on a portrait screen of the same width.
    const auto bounded = GameComponents::ComputeLevelLayout(board, {7, 1}, 0.5f, pad, {1, 50, 0.5f});
    EXPECT_FLOAT_EQ(bounded.orthographicSize, 50);
    const auto boundedWide = GameComponents::ComputeLevelLayout(board, {7, 1}, 2.0f, pad, {1, 50, 0.5f});
    EXPECT_FLOAT_EQ(boundedWide.orthographicSize, 25);
}

TEST_F(LayoutTest, CameraPlacementPutsBoardOrTrayOnThePaddingLines) {
    Camera* cam = MakeCamera();
    auto* bot = scene().CreateObject("bot");
    auto* top = scene().CreateObject("top");
    bot->SetPosition({3, 9, 4});
    const ViewportPaddingData pad{0, 0.15f, 0, 0.25f};
    const Bounds board{{-2, -1, 0}, {4, 3, 0}};
    const Bounds tray{{-3.5f, 0, 0}, {3.5f, 1.2f, 0}};
    Platform::EventSlot<ViewportPaddingData> slot;
    std::vector<ViewportPaddingData> raised;
    slot.AddListener(
        std::function<void(ViewportPaddingData)>([&](ViewportPaddingData d) { raised.push_back(d); }));
    Vector3 trayAt;

    for (float percent : {0.0f, 1.0f, 0.5f, -3.0f, 7.0f}) {
        GameComponents::LevelLayoutTargets t;
        t.camera = cam;
        t.board = board;
        t.tray = tray;
        t.setTrayPosition = [&](Vector3 p) { trayAt = p; };
        t.bot = bot;
        t.top = top;
        t.setupViewportPaddingData = &slot;
        const auto l = GameComponents::ApplyLevelLayout(pad, {2, 0, percent}, t);

        EXPECT_FLOAT_EQ(cam->orthographicSize, l.orthographicSize);
        EXPECT_FLOAT_EQ(cam->gameObject()->Position().z, -10) << "the camera keeps its depth";
        EXPECT_FLOAT_EQ(cam->gameObject()->Position().x, 1);
        const float boardBottom = cam->WorldToViewportPoint({0, -1, 0}).y;
        const float trayTop = cam->WorldToViewportPoint({0, l.topY, 0}).y;
        if (percent <= 0) {
            EXPECT_NEAR(boardBottom, 0.15f, 1e-5f) << percent;
        }
        if (percent >= 1) {
            EXPECT_NEAR(trayTop, 0.75f, 1e-5f) << percent;
        }
        // Tray centred over the board, gap above its top edge; markers on the edges.
        EXPECT_EQ(trayAt, Vector3(1, 3 + l.gap + 0.6f, 0));
        EXPECT_EQ(bot->Position(), Vector3(3, -1, 0));
        EXPECT_EQ(top->Position(), Vector3(0, 3 + l.gap + 1.2f, 0));
    }
    ASSERT_EQ(raised.size(), 5u);
    EXPECT_FLOAT_EQ(raised.front().paddingBottom, 0.15f);
    EXPECT_FLOAT_EQ(raised.front().paddingTop, 0.25f);
    EXPECT_TRUE(logs.Contains("Max:6 Space:1.5; StackBound:(7,1.2)"));
    EXPECT_TRUE(logs.Contains("Board Size: (6, 4, 0);"));
}

TEST_F(LayoutTest, LayoutWithoutCameraIsLoggedAndStillMovesTheTray) {
    GameComponents::LevelLayoutTargets t;
    t.board = Board(4, 4);
    t.tray = {{0, 0, 0}, {7, 1, 0}};
    bool moved = false;
    t.setTrayPosition = [&](Vector3) { moved = true; };
    GameComponents::ApplyLevelLayout({}, {}, t);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, "Camera is Null!"));
}

TEST_F(LayoutTest, FreeAreaComesFromTheAnchorsViewportHeights) {
    Camera* cam = MakeCamera({0, 0, -10});
    cam->orthographicSize = 8;
    auto makeAnchor = [&](const char* name, float y) {
        auto* go = scene().CreateObject(name);
        go->SetPosition({0, y, 0});
        auto* a = go->AddComponent<GameComponents::AnchorViewportView>();
        a->cam = cam;
        return a;
    };
    auto* calc = scene().CreateObject("Free")->AddComponent<GameComponents::FreeSpaceCalculation>();
    calc->botAnchor = makeAnchor("bot", -6);  // viewport y 0.125
    calc->topAnchor = makeAnchor("top", 4);   // viewport y 0.75
    const ViewportPaddingData d = calc->GetViewportPadding();
    EXPECT_FLOAT_EQ(d.paddingLeft, 0);
    EXPECT_FLOAT_EQ(d.paddingRight, 0);
    EXPECT_FLOAT_EQ(d.paddingBottom, 0.125f);
    EXPECT_FLOAT_EQ(d.paddingTop, 0.25f);
    calc->Log();
    EXPECT_TRUE(logs.Contains("Left:0; Bot:0.125; Right:0; Top:0.25"));

    // An anchor without a camera reads as zero, with a clear line.
    calc->botAnchor->cam = nullptr;
    EXPECT_FLOAT_EQ(calc->GetViewportPadding().paddingBottom, 0);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, "Camera is Null!"));
}

TEST_F(LayoutTest, FreeRectangleCoversTheFreeArea) {
    Camera* cam = MakeCamera({2, 1, -10});
    cam->orthographicSize = 10;  // 720x1280: half width 5.625
    auto* go = scene().CreateObject("Rect");
    go->SetPosition({0, 0, 3});
    auto* sr = go->AddComponent<Platform::SpriteRenderer>();
    sr->size = {2, 4};
    auto* view = go->AddComponent<GameComponents::FreeRectangleView>();
    view->camView = cam;
    view->spriteRenderer = sr;
    view->Show({0.1f, 0.2f, 0.1f, 0.1f});
    // x from 2-5.625+1.125 to 2+5.625-1.125; y from 1-10+4 to 1+10-2.
    EXPECT_NEAR(go->Position().x, 2, 1e-5f);
    EXPECT_NEAR(go->Position().y, 2, 1e-5f);
    EXPECT_FLOAT_EQ(go->Position().z, 3);
    EXPECT_NEAR(go->LocalScale().x, 9.0f / 2, 1e-4f);
    EXPECT_NEAR(go->LocalScale().y, 14.0f / 4, 1e-4f);
    EXPECT_FLOAT_EQ(go->LocalScale().z, 1);
    EXPECT_TRUE(logs.Contains("Left:0.1; Bot:0.2; Right:0.1; Top:0.1"));
}

TEST_F(LayoutTest, CameraFixAspectBlendsWidthAndHeight) {
    Camera::SetScreenSize(500, 1000);  // aspect 0.5
    Camera* cam = MakeCamera();
    struct Case {
        float match, size;
    } cases[] = {{0, 9}, {1, 8}, {0.5f, 8.5f}, {-2, 9}, {4, 8}};
    for (const auto& c : cases) {
        auto* go = scene().CreateObject("Fit");
        go->SetActive(false);
        auto* fit = go->AddComponent<GameComponents::CameraFixAspect>();
        fit->cam = cam;
        fit->match = c.match;
        fit->referenceWorldSize = {9, 16};
        int fitted = 0, slotted = 0;
        fit->OnFit.Subscribe([&] { ++fitted; });
        fit->onFit.AddListener(std::function<void()>([&] { ++slotted; }));
        go->SetActive(true);
        EXPECT_FLOAT_EQ(cam->orthographicSize, c.size) << c.match;
        EXPECT_EQ(fitted, 1);
        EXPECT_EQ(slotted, 1);
    }
    auto* lone = scene().CreateObject("NoCam")->AddComponent<GameComponents::CameraFixAspect>();
    (void)lone;
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, "Camera is Null!"));
}

TEST(Background, OneBackgroundPerRunOfLevels) {
    struct Case {
        int level, each, count, expected;
    } cases[] = {{7, 3, 4, 2}, {12, 3, 4, 0}, {0, 3, 4, 0}, {2, 3, 4, 0},
                 {3, 3, 4, 1}, {5, 1, 2, 1},  {5, 3, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GameComponents::BackgroundIndex(c.level, c.each, c.count), c.expected) << c.level;
}

}  // namespace
