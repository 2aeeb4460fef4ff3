/*
 * Keeps one audio source at volume 1 or 0 according to a saved switch, listening only while the
 * component is enabled.
 */
#include "shell/sound_volume_control.h"

#include "platform/wiring.h"

namespace SoundManager {

void SoundVolumeControl::OnEnable() {
    _subscription.Reset();
    DataManager::SavedDataBoolObject* saved = switchBool.Get();
    if (!saved) {
        Platform::MissingReference(this, "switchBool");
        return;
    }
    _subscription = saved->OnDataChanged.SubscribeScoped(this, [this](bool on) { Apply(on); });
    // Takes in the current value, which may have changed while the component was disabled.
    Apply(saved->Value());
}

void SoundVolumeControl::OnDisable() {
    _subscription.Reset();
}

void SoundVolumeControl::Apply(bool on) {
    if (Platform::AudioSource* s = source.Get()) s->volume = on ? 1.f : 0.f;
}

}  // namespace SoundManager
