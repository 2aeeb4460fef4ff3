#pragma once
// Screen layout of the level: the free area between the interface at the top and the bottom
// (measured by two anchors; the banner's room is kept by the placeholder in
// services/banner_size_view.h), the fit of the level camera around board and tray, the background
// picture that follows the level camera, and a debug rectangle over the free area.
#include <functional>
#include <string>
#include <vector>

#include "persistence/saved_data_object.h"
#include "platform/camera.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/task.h"
#include "platform/ui.h"
#include "puzzle/viewport_padding_data.h"
#include "services/banner_size_view.h"

namespace GameComponents {

// A point in the scene whose viewport position tells where the interface ends.
class AnchorViewportView : public Platform::Component {
    TM_COMPONENT(AnchorViewportView)
  public:
    Platform::Ref<Platform::Camera> cam;

    // (x, y, depth) of the anchor as seen by cam; zero (logged) without a camera.
    Platform::Vector3 Viewport() const;
};

class FreeSpaceCalculation : public Platform::Component {
    TM_COMPONENT(FreeSpaceCalculation)
  public:
    Platform::Ref<AnchorViewportView> topAnchor;
    Platform::Ref<AnchorViewportView> botAnchor;
    // Optional: where the free area ends at the sides (a margin the board and tray keep from
    // the window's edges). Without them the free area reaches both edges.
    Platform::Ref<AnchorViewportView> leftAnchor;
    Platform::Ref<AnchorViewportView> rightAnchor;

    // left = viewport x of leftAnchor (0 without), right = 1 - viewport x of rightAnchor (0
    // without); bottom = viewport y of botAnchor; top = 1 - viewport y of topAnchor.
    ViewportPaddingData GetViewportPadding() const;
    void Log() const;
};

// Keeps the free area's anchors on the interface's edges whatever the screen's shape: the top
// anchor a margin below the top bar, the bottom anchor a margin above the bottom bar, which itself
// stands on the banner's room, and the side anchors a margin in from the window's edges. The
// first placement happens when it wakes, before any level is laid out; when the screen's size or
// the banner's room changes later, it places them again and refreshes the banner view, whose
// announcement lays the running level out anew.
class InterfaceEdges : public Platform::Component {
    TM_COMPONENT(InterfaceEdges)
  public:
    Platform::Ref<Platform::Camera> cam;  // a camera that never moves, the anchors' reference
    Platform::Ref<Platform::RectTransform> topBar;
    Platform::Ref<Platform::RectTransform> bottomBar;  // anchored to the canvas's bottom edge
    Platform::Ref<AdsManager::BannerSizeView> bannerView;
    Platform::Ref<AnchorViewportView> topAnchor;
    Platform::Ref<AnchorViewportView> botAnchor;  // a child of the banner's placeholder
    Platform::Ref<AnchorViewportView> leftAnchor;
    Platform::Ref<AnchorViewportView> rightAnchor;
    float margin = 0;  // canvas units kept between the level and the interface or the edges
    // The bottom bar's buttons. On a landscape window they stand in a column at the right edge,
    // where the width is spare, so the level gets the height the bar took below it.
    std::vector<Platform::Ref<Platform::RectTransform>> bottomBarItems;
    float columnStep = 170;    // canvas units from one button's centre to the next in the column
    float columnWidth = 180;   // canvas units of the column
    float bottomReserve = 90;  // canvas units kept free at the bottom of a landscape window (the tabs)

    // Whether the bottom bar stands as a column at the side (the window is wider than tall).
    bool SideColumn() const { return _column; }

    void Awake() override;
    void Update() override;
    // A new screen size comes as a window event, a banner as an ads notice.
    double UpdateDueIn() const override { return kNotDue; }
    // Places every anchor (and lifts the bottom bar over the banner) for the screen as it is now.
    void Place();

  private:
    struct Placement {
        Platform::Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta;
    };
    static Placement Read(const Platform::RectTransform& rect);
    static void Apply(Platform::RectTransform& rect, const Placement& p);
    // The bar and its buttons as a row under the level, or as a column at the right edge.
    void ArrangeBottomBar(bool column);
    float BannerPixels() const;
    bool _column = false;
    std::vector<Placement> _rowItems;
    Placement _rowBar{};
    int _screenWidth = -1, _screenHeight = -1;
    float _bannerPixels = -1;
    float _bottomBarBaseY = 0;
    bool _baseKnown = false;
};

struct LevelLayoutSettings {
    float stackSpaceWithBoard = 1;
    float minCameraOrthoSize = 5;
    float percentCamPosY = 0.5f;
};

// Where board, tray and camera go for one set of paddings.
struct LevelLayout {
    float boardWidth = 0, boardHeight = 0, maxSide = 0;
    float gap = 0;
    float contentWidth = 0, contentHeight = 0;
    float paddedWidth = 0, paddedHeight = 0;
    float orthographicSize = 0;
    Platform::Vector3 trayPosition;
    float botY = 0;  // the board's bottom edge
    float topY = 0;  // the tray's top edge
    Platform::Vector2 cameraPosition;
};

// The gap between board and tray: the full stackSpaceWithBoard for boards of size 5 or less, a
// fifth of it from 8.2 on, linear in between.
float BoardTrayGap(float maxBoardSide, float stackSpaceWithBoard);

// Pure layout math. aspect = camera width / height.
LevelLayout ComputeLevelLayout(const Platform::Bounds& board, Platform::Vector2 traySize, float aspect,
                               const ViewportPaddingData& padding, const LevelLayoutSettings& settings);

// The level's own layout pass: fits the camera, moves the tray and the two markers, logs each
// step and raises the slot with the paddings it used. Missing pieces are logged and skipped.
struct LevelLayoutTargets {
    Platform::Camera* camera = nullptr;
    Platform::Bounds board;
    Platform::Bounds tray;
    std::function<void(Platform::Vector3)> setTrayPosition;
    Platform::GameObject* bot = nullptr;
    Platform::GameObject* top = nullptr;
    const Platform::EventSlot<ViewportPaddingData>* setupViewportPaddingData = nullptr;
};
LevelLayout ApplyLevelLayout(const ViewportPaddingData& padding, const LevelLayoutSettings& settings,
                             const LevelLayoutTargets& targets);

// Which background a level shows: (levelIndex / levelEachBg) mod spriteCount; -1 without pictures.
int BackgroundIndex(int levelIndexValue, int levelEachBg, int spriteCount);

// A debug rectangle over the free area.
class FreeRectangleView : public Platform::Component {
    TM_COMPONENT(FreeRectangleView)
  public:
    Platform::Ref<Platform::Camera> camView;
    Platform::Ref<Platform::SpriteRenderer> spriteRenderer;

    void Show(ViewportPaddingData data);
};

}  // namespace GameComponents
