/*
 * Fits the level's camera, board and tray into the screen area that the interface leaves free.
 * InterfaceEdges arranges the bottom bar and puts anchors at the edges of that area, and
 * FreeSpaceCalculation reads the anchors back as paddings, which are fractions of the viewport.
 * ComputeLevelLayout turns paddings and sizes into a camera size and positions without touching
 * the scene; ApplyLevelLayout writes them to the scene and announces the paddings. The anchors
 * must therefore be placed before the paddings are read. Choosing a background and drawing the
 * free area as a rectangle stand apart from this path.
 */
#include "puzzle/layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/wiring.h"
#include "services/banner_size_view.h"

namespace GameComponents {

using Platform::Bounds;
using Platform::Log;
using Platform::Vector2;
using Platform::Vector3;

Vector3 AnchorViewportView::Viewport() const {
    Platform::Camera* c = cam.Get();
    if (!c) {
        Log::ErrorCtx(this, "Camera is Null!");
        return {};
    }
    return c->WorldToViewportPoint(Position());
}

// Paddings are measured inward from each edge, so a top anchor at viewport y 0.9 gives a
// paddingTop of 0.1. A missing top or bottom anchor is reported, while a missing side anchor is
// accepted silently.
ViewportPaddingData FreeSpaceCalculation::GetViewportPadding() const {
    ViewportPaddingData data;
    if (AnchorViewportView* b = botAnchor.Get())
        data.paddingBottom = b->Viewport().y;
    else
        Platform::MissingReference(this, "botAnchor");
    if (AnchorViewportView* t = topAnchor.Get())
        data.paddingTop = 1 - t->Viewport().y;
    else
        Platform::MissingReference(this, "topAnchor");
    if (AnchorViewportView* l = leftAnchor.Get()) data.paddingLeft = l->Viewport().x;
    if (AnchorViewportView* r = rightAnchor.Get()) data.paddingRight = 1 - r->Viewport().x;
    return data;
}

// ---------------------------------------------------------------- InterfaceEdges
void InterfaceEdges::Awake() {
    Place();
}

// A banner height change of up to one pixel is ignored, so rounding does not set off a new layout
// of the level.
void InterfaceEdges::Update() {
    if (Platform::Camera::ScreenWidth() == _screenWidth &&
        Platform::Camera::ScreenHeight() == _screenHeight && std::fabs(BannerPixels() - _bannerPixels) <= 1)
        return;
    // The anchors have to move before the banner view is refreshed, because its announcement makes
    // the level lay itself out from them.
    Place();
    // The banner view moves its placeholder to the new room and announces the change.
    if (AdsManager::BannerSizeView* banner = bannerView.Get()) banner->RefreshView();
}

float InterfaceEdges::BannerPixels() const {
    const AdsManager::BannerSizeView* banner = bannerView.Get();
    return banner ? banner->GetBannerHeight() : 0.0f;
}

InterfaceEdges::Placement InterfaceEdges::Read(const Platform::RectTransform& rect) {
    return {rect.anchorMin, rect.anchorMax, rect.anchoredPosition, rect.sizeDelta};
}

void InterfaceEdges::Apply(Platform::RectTransform& rect, const Placement& p) {
    rect.anchorMin = p.anchorMin;
    rect.anchorMax = p.anchorMax;
    rect.anchoredPosition = p.anchoredPosition;
    rect.sizeDelta = p.sizeDelta;
}

// The first call records the row before anything has moved it, and both shapes are later built
// from that record, so switching back and forth adds up no drift. A missing button gets an empty
// placement to keep the indices aligned; bottomBarItems must not grow after that call.
void InterfaceEdges::ArrangeBottomBar(bool column) {
    Platform::RectTransform* bar = bottomBar.Get();
    if (!bar) return;
    if (!_baseKnown) {
        // The row as the scene built it is the portrait look; the column is worked out from it.
        _rowBar = Read(*bar);
        _bottomBarBaseY = bar->anchoredPosition.y;
        for (const auto& item : bottomBarItems) _rowItems.push_back(item ? Read(*item) : Placement{});
        _baseKnown = true;
    }
    _column = column;
    const std::size_t n = bottomBarItems.size();
    if (!column) {
        Apply(*bar, _rowBar);
        for (std::size_t i = 0; i < n; ++i)
            if (Platform::RectTransform* item = bottomBarItems[i].Get()) Apply(*item, _rowItems[i]);
        return;
    }
    const float height = columnStep * static_cast<float>(std::max<std::size_t>(n, 1));
    // Anchored to the middle of the canvas's right edge. With a margin of 20 and a width of 180, x
    // is -(90 + 20) = -110, which leaves the margin free if the pivot is centred; three buttons at
    // a step of 170 give a height of 510.
    Apply(*bar, {{1, 0.5f}, {1, 0.5f}, {-(columnWidth / 2 + margin), 0}, {columnWidth, height}});
    for (std::size_t i = 0; i < n; ++i) {
        Platform::RectTransform* item = bottomBarItems[i].Get();
        if (!item) continue;
        // Starts from the row's placement so that the button keeps its size.
        Placement p = _rowItems[i];
        p.anchorMin = p.anchorMax = {0.5f, 0.5f};
        // Top to bottom in the row's left-to-right order, the middle one at the bar's centre.
        p.anchoredPosition = {0, columnStep * (static_cast<float>(n - 1) / 2 - static_cast<float>(i))};
        Apply(*item, p);
    }
}

// Works in screen pixels, with k converting from canvas units. The measured size and banner height
// are stored before the camera check, so Update does not repeat the error until one of them
// changes.
void InterfaceEdges::Place() {
    _screenWidth = Platform::Camera::ScreenWidth();
    _screenHeight = Platform::Camera::ScreenHeight();
    _bannerPixels = BannerPixels();
    // Has to come before the bar's rectangle is read below. A square screen keeps the row.
    ArrangeBottomBar(_screenWidth > _screenHeight);
    Platform::Camera* c = cam.Get();
    if (!c) {
        Log::ErrorCtx(this, "Camera is Null!");
        return;
    }
    const float screenW = static_cast<float>(_screenWidth), screenH = static_cast<float>(_screenHeight);
    Platform::RectTransform* bottom = bottomBar.Get();
    Platform::Canvas* canvas = bottom ? bottom->GetCanvas() : (topBar ? topBar->GetCanvas() : nullptr);
    const float k = canvas ? canvas->ScaleFactor() : 1.0f;
    const float marginPx = margin * k;
    float bottomPx = 0;
    float rightPx = screenW - marginPx;
    if (bottom && _column) {
        // Beside the level: the level reaches down to the tabs or the banner, whichever stands
        // higher (the tabs lie over the banner's band), and ends a margin before the column.
        bottomPx = std::max(0.0f, bottomReserve * k - _bannerPixels);
        rightPx = bottom->GetScreenRect().x - marginPx;
    } else if (bottom) {
        // The bar stands on the banner's room rather than under the banner.
        bottom->anchoredPosition.y = _bottomBarBaseY + (k > 0 ? _bannerPixels / k : 0);
        // Read after the lift, so the rectangle includes the banner's room, which is then
        // subtracted because the anchor starts from the banner's top.
        const Platform::Rect r = bottom->GetScreenRect();
        bottomPx = r.y + r.height - _bannerPixels;
    }
    if (AnchorViewportView* b = botAnchor.Get())
        // Measured from the banner's top edge: the anchor is a child of the banner placeholder.
        b->gameObject()->SetLocalPosition(
            {0, AdsManager::BannerSizeView::ScreenDistanceToWorldDistance(*c, bottomPx + marginPx), 0});
    if (AnchorViewportView* t = topAnchor.Get()) {
        const float topPx = topBar ? topBar->GetScreenRect().y - marginPx : screenH;
        t->gameObject()->SetPosition(c->ScreenToWorldPoint({screenW / 2, topPx, 0}));
    }
    // The side anchors stand at half height, but just their x counts towards the paddings.
    if (AnchorViewportView* l = leftAnchor.Get())
        l->gameObject()->SetPosition(c->ScreenToWorldPoint({marginPx, screenH / 2, 0}));
    if (AnchorViewportView* r = rightAnchor.Get())
        r->gameObject()->SetPosition(c->ScreenToWorldPoint({rightPx, screenH / 2, 0}));
}

void FreeSpaceCalculation::Log() const {
    Log::InfoCtx(this, "{0}", GetViewportPadding().ToString());
}

// A board side of 7 gives (9 - 7) x 0.25 = 0.5, so half of the full spacing.
float BoardTrayGap(float maxBoardSide, float stackSpaceWithBoard) {
    return std::clamp((9 - maxBoardSide) * 0.25f, 0.2f, 1.0f) * stackSpaceWithBoard;
}

// Stacks the tray above the board and enlarges that content by the paddings to get the view it
// needs. Opposite paddings must add up to less than 1 and aspect must be positive, since both are
// divided by.
LevelLayout ComputeLevelLayout(const Bounds& board, Vector2 traySize, float aspect,
                               const ViewportPaddingData& p, const LevelLayoutSettings& settings) {
    LevelLayout l;
    const Vector3 min = board.min, max = board.max;
    l.boardWidth = max.x - min.x;
    l.boardHeight = max.y - min.y;
    l.maxSide = std::max(l.boardWidth, l.boardHeight);
    l.gap = BoardTrayGap(l.maxSide, settings.stackSpaceWithBoard);
    const float tw = traySize.x, th = traySize.y;
    l.contentWidth = std::max(tw, l.boardWidth);
    l.contentHeight = l.boardHeight + l.gap + th;
    l.paddedWidth = l.contentWidth / (1 - p.paddingLeft - p.paddingRight);
    l.paddedHeight = l.contentHeight / (1 - p.paddingBottom - p.paddingTop);
    // The orthographic size is half the view's height. Content padded to 7 x 12 has a ratio of
    // 0.58: at aspect 0.5 the width decides and gives 7 / (0.5 x 2) = 7, at aspect 0.75 the height
    // decides and gives 6.
    float s = aspect > l.paddedWidth / l.paddedHeight ? l.paddedHeight / 2 : l.paddedWidth / (aspect * 2);
    // The smallest view keeps a small board from being drawn huge; it is meant for a portrait
    // screen. A landscape window of the same height is that much wider, so its smallest view is
    // that much lower, and the board grows into the room the width leaves.
    const float minSize = aspect > 1 ? settings.minCameraOrthoSize / aspect : settings.minCameraOrthoSize;
    l.orthographicSize = std::max(minSize, s);
    const float centreX = (min.x + max.x) / 2;
    l.trayPosition = {centreX, max.y + l.gap + th / 2, 0};
    l.botY = min.y;
    l.topY = max.y + l.gap + th;
    const float size2 = 2 * l.orthographicSize;
    // y0 is the camera height that rests the board's bottom on the lower padding, and y1 the one
    // that puts the tray's top at the upper padding. They coincide when the height decided the
    // size; otherwise percentCamPosY shares out the spare room, and the clamp keeps the content
    // between the paddings.
    const float y0 = min.y + size2 * (0.5f - p.paddingBottom);
    const float y1 = l.topY - size2 * (0.5f - p.paddingTop);
    l.cameraPosition = {centreX, y0 + (y1 - y0) * Platform::Clamp01(settings.percentCamPosY)};
    return l;
}

// Takes just the size from the tray's bounds, as its position is computed anew. Without a camera
// an aspect of 1 is used and the tray and markers are still moved.
LevelLayout ApplyLevelLayout(const ViewportPaddingData& p, const LevelLayoutSettings& settings,
                             const LevelLayoutTargets& t) {
    const Vector3 traySize = t.tray.Size();
    const float aspect = t.camera ? t.camera->Aspect() : 1.0f;
    const LevelLayout l = ComputeLevelLayout(t.board, {traySize.x, traySize.y}, aspect, p, settings);
    Log::Info("Max:{0} Space:{1}; StackBound:({2},{3})", l.maxSide, l.gap, traySize.x, traySize.y);
    Log::Info("TotalEW:{0}; EH:{1}; PW:{2}; PH:{3}", l.contentWidth, l.contentHeight, l.paddedWidth,
              l.paddedHeight);
    if (t.camera)
        t.camera->orthographicSize = l.orthographicSize;
    else
        Log::Error("Camera is Null!");
    if (t.setTrayPosition) t.setTrayPosition(l.trayPosition);
    if (t.bot) {
        const Vector3 b = t.bot->Position();
        t.bot->SetPosition({b.x, l.botY, 0});
    }
    if (t.top) {
        const Vector3 b = t.top->Position();
        t.top->SetPosition({b.x, l.topY, 0});
    }
    if (t.camera) {
        Platform::GameObject* go = t.camera->gameObject();
        // Keeps the camera's depth and changes only x and y.
        const Vector3 c = go->Position();
        go->SetPosition({l.cameraPosition.x, l.cameraPosition.y, c.z});
    }
    Log::Info("D: (0.5-{0})*{1}*2)={2}", p.paddingTop, l.orthographicSize,
              2 * l.orthographicSize * (0.5f - p.paddingTop));
    Log::Info("Board Size: ({0}, {1}, {2});", l.boardWidth, l.boardHeight, t.board.max.z - t.board.min.z);
    // Raised last, so listeners that convert the paddings to world positions find the camera
    // already in place.
    if (t.setupViewportPaddingData) t.setupViewportPaddingData->Invoke(p);
    return l;
}

// With 5 levels per picture and 3 pictures, level index 17 is in run 3 and wraps to picture 0. A
// negative level counts as 0, and an eachBg below 1 counts as 1.
int BackgroundIndex(int levelIndexValue, int eachBg, int spriteCount) {
    if (spriteCount <= 0) return -1;
    const int per = std::max(1, eachBg);
    const int run = std::max(0, levelIndexValue) / per;
    return run % spriteCount;
}

void FreeRectangleView::Show(ViewportPaddingData data) {
    Log::InfoCtx(this, "{0}", data.ToString());
    Platform::Camera* cam = camView.Get();
    if (!cam) {
        Log::ErrorCtx(this, "Camera is Null!");
        return;
    }
    // a and b are the lower left and upper right corners of the free area in world units.
    const Vector3 a = cam->ViewportToWorldPoint({data.paddingLeft, data.paddingBottom, 0});
    const Vector3 b = cam->ViewportToWorldPoint({1 - data.paddingRight, 1 - data.paddingTop, 0});
    const Vector3 centre = (a + b) * 0.5f;
    gameObject()->SetPosition({centre.x, centre.y, gameObject()->Position().z});
    if (Platform::SpriteRenderer* sr = spriteRenderer.Get()) {
        const Vector2 pic = sr->size;
        // The scale is the area's size divided by the picture's own size, so a picture without
        // width or height leaves the scale as it was.
        if (pic.x > 0 && pic.y > 0)
            gameObject()->SetLocalScale({(b.x - a.x) / pic.x, (b.y - a.y) / pic.y, 1});
    }
}

}  // namespace GameComponents
