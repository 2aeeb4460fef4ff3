#pragma once
// Design-time slots raised at the four moments of an object's life (its sounds hang on them).
#include "platform/event.h"
#include "platform/object.h"

namespace SoundManager {

// Raises design-time slots at the four moments of its object's life.
class SoundPlayer : public Platform::Component {
    TM_COMPONENT(SoundPlayer)
  public:
    Platform::EventSlot<> onCreated;
    Platform::EventSlot<> onActivated;
    Platform::EventSlot<> onDeactivated;
    Platform::EventSlot<> onDisposed;

    void Awake() override { onCreated.Invoke(); }
    void OnEnable() override { onActivated.Invoke(); }
    void OnDisable() override { onDeactivated.Invoke(); }
    void OnDestroy() override { onDisposed.Invoke(); }
};

}  // namespace SoundManager
