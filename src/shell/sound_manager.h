#pragma once
// Sound: one long-lived manager reached through the SoundManagerEvent data asset plays effects
// and looping tracks; two saved switches (sound on, music on) mute them at once and survive
// restarts. The tile pop has its own player (pop_sound_player.h).
#include <map>

#include "persistence/saved_data_object.h"
#include "platform/audio.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace SoundManager {

class ISoundManager {
  public:
    virtual ~ISoundManager() = default;
    virtual void PlayEffect(const Platform::AudioClip& clip) = 0;
    virtual Platform::AudioSource* PlayLoop(const Platform::AudioClip& clip) = 0;
    virtual void StopLoop(Platform::AudioSource* source) = 0;
    virtual void StopLoop(const Platform::AudioClip& clip) = 0;
};

class AbstractSoundManager : public Platform::Component, public ISoundManager {
  public:
    // Plays one-shot effects; made at initialisation when not given.
    Platform::Ref<Platform::AudioSource> _effectSource;
    // Where looping sources are added; the manager's own object when not given.
    Platform::Ref<Platform::GameObject> _loopStore;

    void Awake() override { Init(); }
    virtual void Init();

    void PlayEffect(const Platform::AudioClip& clip) override;
    // One source per clip, kept for the run; playing a clip again restarts its source.
    Platform::AudioSource* PlayLoop(const Platform::AudioClip& clip) override;
    void StopLoop(Platform::AudioSource* source) override;
    void StopLoop(const Platform::AudioClip& clip) override;

    float SoundVolume() const;
    void SetSoundVolume(float volume);
    float MusicVolume() const { return _musicVolume; }
    // Applies to every looping source, and to those started later.
    void SetMusicVolume(float volume);

    const std::map<Platform::AudioClip, Platform::Ref<Platform::AudioSource>>& LoopDict() const {
        return _loopDict;
    }
    bool Initialized() const { return _initialized; }

  protected:
    bool _initialized = false;
    float _musicVolume = 1;
    std::map<Platform::AudioClip, Platform::Ref<Platform::AudioSource>> _loopDict;
};

class SoundManagerEvent;

class SoundManager : public AbstractSoundManager {
    TM_COMPONENT(SoundManager)
  public:
    Platform::Ref<SoundManagerEvent> soundManagerEvent;
    Platform::Ref<DataManager::SavedDataBoolObject> soundOnSwitch;
    Platform::Ref<DataManager::SavedDataBoolObject> musicOnSwitch;

    void Init() override;

  private:
    void ApplySwitches();
    Platform::Subscription _soundSubscription;
    Platform::Subscription _musicSubscription;
};

// The shared access point to the sound manager. It observes the manager weakly: once the manager
// is destroyed every call is ignored, as before one registered.
class SoundManagerEvent : public Platform::DataAsset {
  public:
    ISoundManager* SoundManager() const { return _soundManager.Get(); }
    void SetSoundManager(ISoundManager* manager, const Platform::Object* owner) {
        _soundManager = Platform::Ref<ISoundManager>(owner, manager);
    }

    void PlayEffect(const Platform::AudioClip& clip) const;
    Platform::AudioSource* PlayLoop(const Platform::AudioClip& clip) const;
    void PlayALoop(const Platform::AudioClip& clip) const { PlayLoop(clip); }
    void StopLoop(Platform::AudioSource* source) const;
    void StopLoop(const Platform::AudioClip& clip) const;

  private:
    Platform::Ref<ISoundManager> _soundManager;
};

}  // namespace SoundManager
