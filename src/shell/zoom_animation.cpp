/*
 * Runs a scale animation as a coroutine: each frame it multiplies the resting scale by the curve's
 * value at the elapsed time, and it finishes on the value of the last key.
 */
#include "shell/zoom_animation.h"

#include <algorithm>

#include "platform/time.h"

namespace Ui {

namespace {
Platform::Vector3 Scaled(Platform::Vector3 s, float k) {
    return {s.x * k, s.y * k, s.z * k};
}

float LastKeyTime(const Platform::AnimationCurve& curve) {
    float length = 0;
    for (const auto& k : curve.Keys()) length = std::max(length, k.time);
    return length;
}
}  // namespace

Platform::Task IeZoom(Platform::GameObject* target, const Platform::AnimationCurve& curve,
                      std::optional<Platform::Vector3>& defaultScale) {
    if (!defaultScale) defaultScale = target->LocalScale();
    const float length = LastKeyTime(curve);
    float t = 0;
    while (t < length) {
        target->SetLocalScale(Scaled(*defaultScale, curve.Evaluate(t)));
        co_await Platform::NextFrame();
        t += Platform::Time::DeltaTime();
    }
    // Frame times rarely land on the last key, so the end value is set explicitly after the loop.
    target->SetLocalScale(Scaled(*defaultScale, curve.Evaluate(length)));
}

}  // namespace Ui
