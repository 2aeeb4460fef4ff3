#include "rewards/wheel_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rewards/spin_arrow_view.h"

namespace Ui::PopupSpin {

namespace {
float Cross(Platform::Vector2 a, Platform::Vector2 b, Platform::Vector2 m) {
    return (b.x - a.x) * (m.y - a.y) - (b.y - a.y) * (m.x - a.x);
}
}  // namespace

bool SegmentsCross(Platform::Vector2 p1, Platform::Vector2 p2, Platform::Vector2 a, Platform::Vector2 b) {
    return Cross(p1, p2, a) * Cross(p1, p2, b) < 0 && Cross(a, b, p1) * Cross(a, b, p2) < 0;
}

float KeepOffEdges(float wheelAngle, float pointerDegrees, std::vector<float> edgeDegrees,
                   float marginShare) {
    if (edgeDegrees.size() < 2) return wheelAngle;
    auto wrap = [](float a) {
        a = std::fmod(a, 360.0f);
        return a < 0 ? a + 360.0f : a;
    };
    for (float& e : edgeDegrees) e = wrap(e);
    std::sort(edgeDegrees.begin(), edgeDegrees.end());
    const float q = wrap(pointerDegrees - wheelAngle);
    // The sector holding q: the last edge at or below it, or the one that wraps past 360.
    std::size_t i = edgeDegrees.size() - 1;
    for (std::size_t k = 0; k < edgeDegrees.size(); ++k)
        if (edgeDegrees[k] <= q) i = k;
    const float begin = edgeDegrees[i];
    const float end = i + 1 < edgeDegrees.size() ? edgeDegrees[i + 1] : edgeDegrees.front() + 360.0f;
    const float into = wrap(q - begin);
    const float width = end - begin;
    const float margin = width * std::clamp(marginShare, 0.0f, 0.5f);
    float moved = into;
    if (into < margin) moved = margin;
    if (into > width - margin) moved = width - margin;
    // The pointer's place on the wheel goes up as the wheel's angle goes down.
    return wheelAngle - (moved - into);
}

float WheelGeometry::EdgeDegrees(int i) const {
    return 90.0f - 180.0f / static_cast<float>(sectors) + 360.0f / static_cast<float>(sectors) * i;
}

float WheelGeometry::MiddleDegrees(int i) const {
    return EdgeDegrees(i) + 180.0f / static_cast<float>(sectors);
}

Platform::Vector3 WheelGeometry::EdgePoint(int i) const {
    const float pi = std::numbers::pi_v<float>;
    const float edge = EdgeDegrees(i);
    return {radius * std::cos(edge * pi / 180), radius * std::sin(edge * pi / 180), 0};
}

Platform::GameObject* WheelGeometry::AddEdge(Platform::GameObject& wheel, int i) const {
    Platform::GameObject* mock = wheel.CreateChild("Edge" + std::to_string(i));
    mock->SetLocalPosition(EdgePoint(i));
    return mock;
}

void WheelGeometry::AddPointerSegment(Platform::GameObject& parent, SpinArrowView& arrow) const {
    Platform::GameObject* p0 = parent.CreateChild("PointerInner");
    p0->SetLocalPosition({0, radius * pointerInner, 0});
    Platform::GameObject* p1 = parent.CreateChild("PointerOuter");
    p1->SetLocalPosition({0, radius * pointerOuter, 0});
    arrow.p0 = p0;
    arrow.p1 = p1;
}

}  // namespace Ui::PopupSpin
