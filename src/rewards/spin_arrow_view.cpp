/*
 * Ticks the pointer and lets its push die away. PlayAnimRotate sets sound, trigger name and
 * wobble; Update then turns the pointer back to rest.
 */
#include "rewards/spin_arrow_view.h"

#include <algorithm>

#include "platform/time.h"
#include "rewards/wheel_geometry.h"

namespace Ui::PopupSpin {

Platform::Vector2 SpinArrowView::P1() const {
    return p0 ? Flat(p0->Position()) : Platform::Vector2{};
}

Platform::Vector2 SpinArrowView::P2() const {
    return p1 ? Flat(p1->Position()) : Platform::Vector2{};
}

void SpinArrowView::PlayAnimRotate(bool sign) {
    const double now = Platform::Time::GameTime();
    // Quick ticks sound higher: with the defaults, 0.15 seconds since the last gives k 0.5 and
    // pitch 1.1.
    const float since = maxTime > 0 ? static_cast<float>((now - lastTimeRotate) / maxTime) : 1.0f;
    const float k = std::clamp(since, 0.0f, 1.0f);
    _lastPitch = maxPitch + (minPitch - maxPitch) * k;
    if (Platform::AudioSource* source = popSoundPlayer.Get()) {
        source->pitch = _lastPitch;
        source->Play();
    }
    lastTimeRotate = now;
    _lastTrigger = sign ? kRotate0 : kRotate1;
    ++_ticks;
    // The edge that passes pushes the pointer the way the wheel goes.
    _wobble = sign ? -wobbleDegrees : wobbleDegrees;
}

void SpinArrowView::Update() {
    if (_wobble == 0) return;
    const float step =
        wobbleSeconds > 0 ? wobbleDegrees * Platform::Time::DeltaTime() / wobbleSeconds : wobbleDegrees;
    // Stopping at zero keeps a long frame from swinging past rest. That zero is still written
    // below before the early return takes over.
    _wobble = _wobble > 0 ? std::max(0.0f, _wobble - step) : std::min(0.0f, _wobble + step);
    gameObject()->SetLocalRotation(_wobble);
}

}  // namespace Ui::PopupSpin
