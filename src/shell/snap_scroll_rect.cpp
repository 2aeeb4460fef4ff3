/*
 * Turns a horizontal drag into a snap of the strip by one item. OnDrag adds up the movement since
 * the press and, past a threshold, calls DragTo, which starts an eased move towards the position
 * GetTargetPosition picks. The _draging flag keeps a second snap from starting until the first has
 * ended.
 */
#include "shell/snap_scroll_rect.h"

#include <cmath>
#include <numbers>

#include "platform/time.h"

namespace Ui {

int SnapScrollRect::ItemCount() const {
    Platform::RectTransform* strip = content.Get();
    if (!strip) return 0;
    int n = 0;
    for (const auto& child : strip->gameObject()->Children())
        if (child->ActiveSelf()) ++n;
    return n;
}

void SnapScrollRect::OnPointerDown(const Platform::PointerEventData&) {
    _deltaDrag = {};
}

void SnapScrollRect::OnDrag(const Platform::PointerEventData& e) {
    _deltaDrag = _deltaDrag + e.delta;
    if (std::abs(_deltaDrag.x) > maxIdleDelta) DragTo(_deltaDrag.x);
}

void SnapScrollRect::DragTo(float direction) {
    if (_draging) return;
    StopAllCoroutines();
    StartCoroutine(IeDragTo(direction));
}

// With childSpace 600, no padding and three items, a negative direction at x -600 rounds to -1,
// steps to -2 and gives -1200. From there the next step is -3, which fails the range check, so
// there is no target.
std::optional<Platform::Vector2> SnapScrollRect::GetTargetPosition(Platform::Vector2 currentPos,
                                                                   float direction) const {
    if (childSpace == 0) return std::nullopt;
    int i = Platform::RoundToInt((currentPos.x - paddingLeft) / childSpace);
    i += direction > 0 ? 1 : -1;
    if (-ItemCount() < i && i <= 0)
        return Platform::Vector2{childSpace * static_cast<float>(i), currentPos.y};
    return std::nullopt;
}

Platform::Task SnapScrollRect::IeDragTo(float direction) {
    _draging = true;
    Platform::RectTransform* strip = content.Get();
    if (!strip) {
        _draging = false;
        co_return;
    }
    const Platform::Vector2 start = strip->anchoredPosition;
    const std::optional<Platform::Vector2> target = GetTargetPosition(start, direction);
    if (!target) {
        _draging = false;
        co_return;
    }
    float t = 0;
    while (t < timeAnimate) {
        // A quarter sine wave starts fast and slows at the end: halfway through the time, k is
        // already about 0.71.
        const float k = Platform::Clamp01(std::sin(t / timeAnimate * std::numbers::pi_v<float> / 2));
        strip->anchoredPosition = start + (*target - start) * k;
        co_await Platform::NextFrame();
        // The strip may be gone after the wait, so it is checked before it is touched again.
        if (!content) {
            _draging = false;
            co_return;
        }
        t += Platform::Time::DeltaTime();
    }
    // A slow last frame would otherwise leave the strip short of its item, and the next swipe
    // would round to the wrong one.
    strip->anchoredPosition = *target;
    _draging = false;
}

}  // namespace Ui
