/*
 * Plays one-shot effects through one shared source and loops through a source per clip, with
 * separate volumes for the two. SoundManager adds saved switches that set those volumes to 1 or 0
 * and registers itself with SoundManagerEvent. Callers go through that asset, which forwards each
 * call to the registered manager and does nothing when there is none.
 */
#include "shell/sound_manager.h"

#include "platform/wiring.h"

namespace SoundManager {

// ---------------------------------------------------------------- AbstractSoundManager
void AbstractSoundManager::Init() {
    if (_initialized) return;
    if (!_effectSource) _effectSource = gameObject()->AddComponent<Platform::AudioSource>();
    if (!_loopStore) _loopStore = gameObject();
    _initialized = true;
}

void AbstractSoundManager::PlayEffect(const Platform::AudioClip& clip) {
    // A clip can be asked for before Awake has run. Init is virtual, so this runs the derived
    // set-up too.
    if (!_initialized) Init();
    if (Platform::AudioSource* source = _effectSource.Get()) source->PlayOneShot(clip);
}

Platform::AudioSource* AbstractSoundManager::PlayLoop(const Platform::AudioClip& clip) {
    if (!_initialized) Init();
    // An entry whose source no longer exists falls through, and a new source replaces it in the
    // map.
    if (auto it = _loopDict.find(clip); it != _loopDict.end() && it->second) {
        it->second->Play();
        return it->second.Get();
    }
    Platform::GameObject* store = _loopStore.Get();
    if (!store) store = gameObject();
    auto* source = store->AddComponent<Platform::AudioSource>();
    source->loop = true;
    // A loop started while music is off takes volume 0, so it runs silently and is heard when the
    // switch comes on.
    source->volume = _musicVolume;
    source->playOnAwake = false;
    source->clip = clip;
    source->Play();
    _loopDict[clip] = source;
    return source;
}

void AbstractSoundManager::StopLoop(Platform::AudioSource* source) {
    if (source) source->Stop();
}

void AbstractSoundManager::StopLoop(const Platform::AudioClip& clip) {
    if (auto it = _loopDict.find(clip); it != _loopDict.end() && it->second) it->second->Stop();
}

// Without an effect source the volume reads as 0.
float AbstractSoundManager::SoundVolume() const {
    const Platform::AudioSource* source = _effectSource.Get();
    return source ? source->volume : 0;
}

void AbstractSoundManager::SetSoundVolume(float volume) {
    if (Platform::AudioSource* source = _effectSource.Get()) source->volume = volume;
}

void AbstractSoundManager::SetMusicVolume(float volume) {
    // Remembered as well as applied, because PlayLoop gives it to sources made later.
    _musicVolume = volume;
    for (auto& [clip, source] : _loopDict)
        if (source) source->volume = volume;
}

// ---------------------------------------------------------------- SoundManager
void SoundManager::Init() {
    // The base set-up comes first: ApplySwitches below needs the effect source it makes.
    AbstractSoundManager::Init();
    if (SoundManagerEvent* access = soundManagerEvent.Get()) access->SetSoundManager(this, this);
    if (auto* s = soundOnSwitch.Get())
        _soundSubscription =
            s->OnDataChanged.SubscribeScoped(this, [this](bool on) { SetSoundVolume(on ? 1.f : 0.f); });
    if (auto* m = musicOnSwitch.Get())
        _musicSubscription =
            m->OnDataChanged.SubscribeScoped(this, [this](bool on) { SetMusicVolume(on ? 1.f : 0.f); });
    // The handlers follow changes; this call takes in the values the switches hold now.
    ApplySwitches();
}

void SoundManager::ApplySwitches() {
    auto* music = musicOnSwitch.Get();
    auto* sound = soundOnSwitch.Get();
    // A missing switch is reported and then counts as on. When both are missing, only
    // musicOnSwitch is named.
    if (!music || !sound) {
        Platform::MissingReference(this, !music ? "musicOnSwitch" : "soundOnSwitch");
    }
    SetMusicVolume(!music || music->Value() ? 1.f : 0.f);
    SetSoundVolume(!sound || sound->Value() ? 1.f : 0.f);
}

// ---------------------------------------------------------------- SoundManagerEvent
void SoundManagerEvent::PlayEffect(const Platform::AudioClip& clip) const {
    if (ISoundManager* m = _soundManager.Get()) m->PlayEffect(clip);
}
Platform::AudioSource* SoundManagerEvent::PlayLoop(const Platform::AudioClip& clip) const {
    ISoundManager* m = _soundManager.Get();
    // Callers must expect null here when no manager is registered.
    return m ? m->PlayLoop(clip) : nullptr;
}
void SoundManagerEvent::StopLoop(Platform::AudioSource* source) const {
    if (ISoundManager* m = _soundManager.Get()) m->StopLoop(source);
}
void SoundManagerEvent::StopLoop(const Platform::AudioClip& clip) const {
    if (ISoundManager* m = _soundManager.Get()) m->StopLoop(clip);
}

}  // namespace SoundManager
