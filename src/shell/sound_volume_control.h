#pragma once
// Mutes a sound source that plays outside the manager.
#include "persistence/saved_data_object.h"
#include "platform/audio.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace SoundManager {

// Mutes a single source that plays outside the manager, following a saved switch.
class SoundVolumeControl : public Platform::Component {
    TM_COMPONENT(SoundVolumeControl)
  public:
    Platform::Ref<DataManager::SavedDataBoolObject> switchBool;
    Platform::Ref<Platform::AudioSource> source;

    void OnEnable() override;
    void OnDisable() override;

  private:
    void Apply(bool on);
    Platform::Subscription _subscription;
};

}  // namespace SoundManager
