/*
 * Places interface elements, works out their tint and alpha, and finds the one under a screen
 * point. GetRect and ParentRect call each other up the object tree until a canvas gives its size,
 * which derives from the screen size; local scales and then the canvas scale are applied on top.
 * Nothing is cached, so a change to an anchor, a scale or the screen shows in the next query, and
 * each query climbs the tree again. Raycasts run over the same rectangles, so pointer hits follow
 * the drawn positions.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/pictures.h"
#include "platform/world.h"

namespace Platform {

// ---------------------------------------------------------------- Text
int Text::FitFloor() const {
    // The floor never exceeds the font size, even if minFontSize does. Without a minimum, size 36
    // gives 36 * 0.6 = 21.6, rounded up to 22.
    if (minFontSize > 0) return std::min(minFontSize, fontSize);
    return std::max(1, static_cast<int>(std::ceil(static_cast<float>(fontSize) * kFitFloor)));
}

// ---------------------------------------------------------------- RectTransform
Vector2 RectTransform::OffsetMin() const {
    return anchoredPosition - Vector2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}
Vector2 RectTransform::OffsetMax() const {
    return anchoredPosition + Vector2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
}
// Moves only the lower-left corner: the pivot shifts by the share of the change that keeps
// OffsetMax where it was. With pivot 0.5, size 100 and position 0, setting x from -50 to -30 gives
// size 80 and position 10, so the right edge stays at 50.
void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 d = v - OffsetMin();
    sizeDelta = sizeDelta - d;
    anchoredPosition = anchoredPosition + Vector2{d.x * (1 - pivot.x), d.y * (1 - pivot.y)};
}
void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 d = v - OffsetMax();
    sizeDelta = sizeDelta + d;
    anchoredPosition = anchoredPosition + Vector2{d.x * pivot.x, d.y * pivot.y};
}
// The pivot is left alone: with no size beyond the anchors, both offsets are zero whatever it is.
void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

Canvas* RectTransform::GetCanvas() const {
    return gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr;
}

Rect RectTransform::ParentRect() const {
    GameObject* g = gameObject();
    if (!g) return {};
    // Ancestors with neither a rectangle nor a canvas are passed over, so plain grouping objects
    // do not disturb the layout.
    for (GameObject* p = g->Parent(); p; p = p->Parent()) {
        if (auto* rt = p->GetComponent<RectTransform>()) return rt->GetRect();
        if (auto* c = p->GetComponent<Canvas>()) {
            const Vector2 s = c->Size();
            return {0, 0, s.x, s.y};
        }
    }
    return {0, 0, 720, 1280};
}

Rect RectTransform::GetRect() const {
    GameObject* g = gameObject();
    // An object that carries a canvas ignores its own anchors and offsets; this also ends the
    // climb through the parents.
    if (g && g->GetComponent<Canvas>()) {
        const Vector2 s = g->GetComponent<Canvas>()->Size();
        return {0, 0, s.x, s.y};
    }
    const Rect p = ParentRect();
    // In a parent 720 wide, anchors at 0.5 both land on 360; a centred size of 100 then spans 310
    // to 410.
    const float ax0 = p.x + p.width * anchorMin.x, ax1 = p.x + p.width * anchorMax.x;
    const float ay0 = p.y + p.height * anchorMin.y, ay1 = p.y + p.height * anchorMax.y;
    const Vector2 omin = OffsetMin(), omax = OffsetMax();
    return {ax0 + omin.x, ay0 + omin.y, (ax1 + omax.x) - (ax0 + omin.x), (ay1 + omax.y) - (ay0 + omin.y)};
}

Rect RectTransform::GetDrawnRect() const {
    Rect r = GetRect();
    // Each object's scale works about its own pivot; the parents' scales about theirs.
    for (const GameObject* g = gameObject(); g && !g->GetComponent<Canvas>(); g = g->Parent()) {
        auto* rt = g->GetComponent<RectTransform>();
        if (!rt) continue;
        const Vector3 s = g->LocalScale();
        if (s.x == 1 && s.y == 1) continue;
        // The unscaled rectangle is right here, because the loop goes outwards and the parents'
        // scales are applied to the result in later rounds.
        const Rect own = rt->GetRect();
        const float px = own.x + own.width * rt->pivot.x, py = own.y + own.height * rt->pivot.y;
        r = {px + (r.x - px) * s.x, py + (r.y - py) * s.y, r.width * s.x, r.height * s.y};
    }
    return r;
}

Rect RectTransform::GetScreenRect() const {
    Rect r = GetDrawnRect();
    Canvas* c = GetCanvas();
    const float k = c ? c->ScaleFactor() : 1;
    // With a canvas, size times k gives back the screen size, so the margins below come to zero
    // apart from rounding; without one, a 720 x 1280 area is centred at one pixel per unit.
    const Vector2 size = c ? c->Size() : Vector2{720, 1280};
    // The canvas is centred on the screen when its aspect differs.
    const float ox = (static_cast<float>(Camera::ScreenWidth()) - size.x * k) / 2;
    const float oy = (static_cast<float>(Camera::ScreenHeight()) - size.y * k) / 2;
    return {ox + r.x * k, oy + r.y * k, r.width * k, r.height * k};
}

// ---------------------------------------------------------------- Canvas
float Canvas::ScaleFactor() const {
    const float sw = static_cast<float>(Camera::ScreenWidth()) / referenceResolution.x;
    const float sh = static_cast<float>(Camera::ScreenHeight()) / referenceResolution.y;
    // The smaller ratio fits both axes: a 1440 x 1280 screen gives ratios 2 and 1, so the scale is
    // 1 and the canvas becomes 1440 x 1280 units.
    if (screenMatchMode == ScreenMatchMode::Expand) return std::min(sw, sh);
    // Logarithmic blend of the two, so halfway means "as much wider as taller".
    return std::exp2(std::log2(sw) * (1 - matchWidthOrHeight) + std::log2(sh) * matchWidthOrHeight);
}
Vector2 Canvas::Size() const {
    const float k = ScaleFactor();
    return {static_cast<float>(Camera::ScreenWidth()) / k, static_cast<float>(Camera::ScreenHeight()) / k};
}

// ---------------------------------------------------------------- graphics and controls
float Graphic::EffectiveAlpha() const {
    float a = color.a;
    for (const GameObject* g = gameObject(); g; g = g->Parent())
        if (auto* cg = g->GetComponent<CanvasGroup>()) a *= cg->alpha;
    return a;
}

Color Graphic::EffectiveTint() const {
    Color tint = Color::White();
    // Tints multiply, so a graphic under two turned-off controls with the default tint gets 0.36
    // on each colour channel and 0.5625 alpha.
    for (const GameObject* g = gameObject(); g; g = g->Parent())
        for (const Selectable* s : g->GetComponents<Selectable>()) {
            const Color t = s->Tint();
            tint = {tint.r * t.r, tint.g * t.g, tint.b * t.b, tint.a * t.a};
        }
    return tint;
}

Color Selectable::Tint() const {
    return Enabled() && !interactable ? disabledTint : Color::White();
}

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    // One forbidding group anywhere above is enough; a group nearer the control cannot allow it
    // again.
    for (const GameObject* g = gameObject(); g; g = g->Parent())
        if (auto* cg = g->GetComponent<CanvasGroup>(); cg && !cg->interactable) return false;
    return true;
}

void Button::OnPointerClick(const PointerEventData&) {
    Press();
}
void Button::Press() {
    // Taps and scripted presses both pass through this check, so neither can fire a control that
    // is inactive or turned off.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    RectTransform* c = content.Get();
    if (!c) return;
    Canvas* cv = c->GetCanvas();
    // Drag deltas are in screen pixels; dividing by the scale keeps the content under the pointer,
    // so 30 pixels at scale 1.5 move it 20 units.
    const float k = cv ? cv->ScaleFactor() : 1;
    c->anchoredPosition =
        c->anchoredPosition + Vector2{horizontal ? e.delta.x / k : 0, vertical ? e.delta.y / k : 0};
}

// ---------------------------------------------------------------- raycast
std::vector<Canvas*> UiSystem::Canvases() {
    std::vector<Canvas*> out;
    if (!World::HasCurrent()) return out;
    auto collect = [&](const Scene& s) {
        for (auto& r : s.Roots())
            for (auto* c : r->GetComponentsInChildren<Canvas>()) out.push_back(c);
    };
    collect(World::Current().PersistentScene());
    if (auto* a = World::Current().ActiveScene()) collect(*a);
    // The sort must be stable: at equal sortingOrder, the persistent scene's canvases stay before,
    // and so beneath, the active scene's.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

// The inverse of the mapping in GetScreenRect; the two must keep the same scale and margins.
Vector2 UiSystem::ScreenToCanvas(const Canvas& c, Vector2 screen) {
    const float k = c.ScaleFactor();
    const Vector2 size = c.Size();
    const float ox = (static_cast<float>(Camera::ScreenWidth()) - size.x * k) / 2;
    const float oy = (static_cast<float>(Camera::ScreenHeight()) - size.y * k) / 2;
    return {(screen.x - ox) / k, (screen.y - oy) / k};
}

namespace {
// Walks in draw order and keeps the last hit, so the topmost element wins.
void HitWalk(const GameObject& g, Vector2 screen, GameObject*& hit) {
    if (!g.ActiveInHierarchy()) return;
    // Returning here drops the whole subtree, so no child can take the pointer back.
    if (auto* cg = g.GetComponent<CanvasGroup>(); cg && !cg->blocksRaycasts) return;
    auto* rt = g.GetComponent<RectTransform>();
    // A point outside the mask misses the masked object's own graphics as well as its children.
    if (rt && g.GetComponent<Mask>() && !rt->GetScreenRect().Contains(screen)) return;
    if (rt)
        for (auto* gr : g.GetComponents<Graphic>())
            if (gr->raycastTarget && gr->Enabled() && rt->GetScreenRect().Contains(screen)) {
                hit = const_cast<GameObject*>(&g);
                break;
            }
    for (auto& ch : g.Children()) HitWalk(*ch, screen, hit);
}
}  // namespace

GameObject* UiSystem::Raycast(Vector2 screen) {
    auto canvases = Canvases();
    // Goes from the top canvas down and stops at the first hit, so a target there hides those on
    // lower canvases.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        if (!(*it)->IsActiveAndEnabled()) continue;
        GameObject* hit = nullptr;
        HitWalk(*(*it)->gameObject(), screen, hit);
        if (hit) return hit;
    }
    return nullptr;
}

void UiSystem::Install() {
    Input::SetUiRaycaster([](Vector2 p) { return Raycast(p); });
}

Rect Image::PictureBox(Rect box) const {
    if (!preserveAspect) return box;
    // Tests for the prefix only; emoji take the largest centred square without a picture lookup.
    if (sprite.name.rfind("emoji:", 0) == 0) {
        const float s = std::min(box.width, box.height);
        return {box.x + (box.width - s) / 2, box.y + (box.height - s) / 2, s, s};
    }
    const PictureInfo info = Pictures::Info(sprite.name);
    const float ar = static_cast<float>(info.baseWidth) / static_cast<float>(info.baseHeight);
    // A 400 x 100 picture in a 200 x 100 box has ratio 4, so the width is min(200, 400) = 200 and
    // the height 50, with 25 left above and below.
    const float w = std::min(box.width, box.height * ar), h = w / ar;
    return {box.x + (box.width - w) / 2, box.y + (box.height - h) / 2, w, h};
}

}  // namespace Platform
