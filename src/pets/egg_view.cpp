/*
 * Runs the egg's wobble loop and answers taps on it. Init binds the egg data, and the loop then
 * follows that data until it is gone. A tap on a ready egg opens it and destroys this view; an
 * earlier tap raises the time-skip event.
 */
#include "pets/egg_view.h"

#include "platform/random.h"
#include "platform/time.h"

namespace Pet {

void EggView::Init(IEggData* data) {
    // Data that is not an EggData leaves the target empty, and the loop then ends at its first
    // check.
    _target = Platform::Ref<EggData>(dynamic_cast<EggData*>(data));
    _readyCue = false;
    if (gameObject()->ActiveInHierarchy()) StartCoroutine(IeUpdate());
}

void EggView::OnEnable() {
    // A copy is enabled before Init; a farm shown again restarts the wobble.
    if (_target) StartCoroutine(IeUpdate());
}

Platform::Task EggView::IeUpdate() {
    for (;;) {
        EggData* egg = _target.Get();
        if (!egg) co_return;
        if (egg->CanOpen()) {
            // The ready cue fires once per Init, while the vibration repeats each second.
            if (!_readyCue) {
                _readyCue = true;
                triggerCanOpen.Invoke();
            }
            triggerVibrate.Invoke();
            co_await Platform::WaitSeconds(1);
        } else {
            triggerVibrate.Invoke();
            const float wait = Platform::Random::Range(8.0f, 15.0f);
            float t = 0;
            co_await Platform::NextFrame();
            t += Platform::Time::DeltaTime();
            // Checked every frame, so an egg that becomes ready cuts the 8 to 15 second pause
            // short.
            while (t < wait && _target && !_target->CanOpen()) {
                co_await Platform::NextFrame();
                t += Platform::Time::DeltaTime();
            }
        }
    }
}

void EggView::OnClickToEgg() {
    IEggData* egg = TargetData();
    if (!egg || _hidden) return;
    if (!egg->CanOpen()) {
        onOpenPopupTimeSkip.Invoke();
        return;
    }
    egg->Open();
    onOpenEgg.Invoke();
    Hide();
}

void EggView::Hide() {
    if (_hidden) return;
    // Set before the event, so a listener that calls Hide or taps again gets no second round.
    _hidden = true;
    _onEggOpened.Invoke();
    Platform::Destroy(gameObject());
}

}  // namespace Pet
