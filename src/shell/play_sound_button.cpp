/*
 * Raises the sound event on a pointer press, looking up the Selectable each time so its current
 * state decides.
 */
#include "shell/play_sound_button.h"

namespace SoundManager {

Platform::Selectable* PlaySoundButton::Target() const {
    return gameObject() ? gameObject()->GetComponent<Platform::Selectable>() : nullptr;
}

void PlaySoundButton::OnPointerDown(const Platform::PointerEventData&) {
    Platform::Selectable* target = Target();
    if (target && target->IsInteractable()) PlaySound();
}

}  // namespace SoundManager
