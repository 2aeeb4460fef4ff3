#pragma once
// The click sound of a button.
#include "platform/event.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace SoundManager {

// The click sound of a button: on press, and only while the button is interactable.
class PlaySoundButton : public Platform::Component, public Platform::IPointerDownHandler {
    TM_COMPONENT(PlaySoundButton)
  public:
    Platform::EventSlot<> eventPlaySound;

    Platform::Selectable* Target() const;
    void PlaySound() { eventPlaySound.Invoke(); }
    void OnPointerDown(const Platform::PointerEventData& e) override;
};

}  // namespace SoundManager
