/*
 * Counts taps that follow each other quickly and invokes callBack once the count reaches
 * targetTapCount.
 */
#include "shell/debug_tap_button.h"

#include "platform/log.h"
#include "platform/time.h"

namespace Shell {

void DebugTapButton::Awake() {
    _loadedAt = Platform::Time::RealtimeSinceStartup();
}

float DebugTapButton::CurrentTime() const {
    // Subtracted as doubles before narrowing, which keeps short gaps exact after a long run.
    return static_cast<float>(Platform::Time::RealtimeSinceStartup() - _loadedAt);
}

void DebugTapButton::OnPointerDown(const Platform::PointerEventData&) {
    Tap();
}

void DebugTapButton::Tap() {
    ++_tapCount;
    const float now = CurrentTime();
    // With the defaults the first tap gives 0 and five quick ones count 1 to 5, so the sixth
    // fires.
    if (now - _tapTime >= deltaTime) _tapCount = 0;
    _tapTime = now;
    if (_tapCount >= targetTapCount) {
        _tapCount = 0;
        callBack.Invoke();
        Platform::Log::Info("Run!");
    }
    Platform::Log::Info("Tap Count: {0}", _tapCount);
}

}  // namespace Shell
