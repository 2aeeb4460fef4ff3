#pragma once
// The invisible spot that opens the debug panel after a quick series of taps.
#include "platform/event.h"
#include "platform/input.h"
#include "platform/object.h"

namespace Shell {

// An invisible spot that raises callBack after a quick series of taps: targetTapCount + 1 taps,
// each less than deltaTime after the one before (the first only starts the series).
class DebugTapButton : public Platform::Component, public Platform::IPointerDownHandler {
    TM_COMPONENT(DebugTapButton)
  public:
    int targetTapCount = 5;
    float deltaTime = 0.5f;
    Platform::EventSlot<> callBack;

    void Awake() override;
    void OnPointerDown(const Platform::PointerEventData& e) override;
    void Tap();
    // Seconds since the scene this button belongs to was loaded.
    float CurrentTime() const;
    int TapCount() const { return _tapCount; }

  private:
    int _tapCount = 0;
    // Long before the scene: the first tap of a scene only starts a series, as every other first
    // tap does.
    float _tapTime = -1e9f;
    double _loadedAt = 0;
};

}  // namespace Shell
