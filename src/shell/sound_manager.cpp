#include "shell/sound_manager.h"

#include "platform/log.h"
#include "platform/time.h"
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
    if (!_initialized) Init();
    if (Platform::AudioSource* source = _effectSource.Get()) source->PlayOneShot(clip);
}

Platform::AudioSource* AbstractSoundManager::PlayLoop(const Platform::AudioClip& clip) {
    if (!_initialized) Init();
    if (auto it = _loopDict.find(clip); it != _loopDict.end() && it->second) {
        it->second->Play();
        return it->second.Get();
    }
    Platform::GameObject* store = _loopStore.Get();
    if (!store) store = gameObject();
    auto* source = store->AddComponent<Platform::AudioSource>();
    source->loop = true;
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

float AbstractSoundManager::SoundVolume() const {
    const Platform::AudioSource* source = _effectSource.Get();
    return source ? source->volume : 0;
}

void AbstractSoundManager::SetSoundVolume(float volume) {
    if (Platform::AudioSource* source = _effectSource.Get()) source->volume = volume;
}

void AbstractSoundManager::SetMusicVolume(float volume) {
    _musicVolume = volume;
    for (auto& [clip, source] : _loopDict)
        if (source) source->volume = volume;
}

// ---------------------------------------------------------------- SoundManager
void SoundManager::Init() {
    AbstractSoundManager::Init();
    if (SoundManagerEvent* access = soundManagerEvent.Get()) access->SetSoundManager(this, this);
    if (auto* s = soundOnSwitch.Get())
        _soundSubscription =
            s->OnDataChanged.SubscribeScoped(this, [this](bool on) { SetSoundVolume(on ? 1.f : 0.f); });
    if (auto* m = musicOnSwitch.Get())
        _musicSubscription =
            m->OnDataChanged.SubscribeScoped(this, [this](bool on) { SetMusicVolume(on ? 1.f : 0.f); });
    ApplySwitches();
}

void SoundManager::ApplySwitches() {
    auto* music = musicOnSwitch.Get();
    auto* sound = soundOnSwitch.Get();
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
    return m ? m->PlayLoop(clip) : nullptr;
}
void SoundManagerEvent::StopLoop(Platform::AudioSource* source) const {
    if (ISoundManager* m = _soundManager.Get()) m->StopLoop(source);
}
void SoundManagerEvent::StopLoop(const Platform::AudioClip& clip) const {
    if (ISoundManager* m = _soundManager.Get()) m->StopLoop(clip);
}

// ---------------------------------------------------------------- SoundVolumeControl
void SoundVolumeControl::OnEnable() {
    _subscription.Reset();
    DataManager::SavedDataBoolObject* saved = switchBool.Get();
    if (!saved) {
        Platform::MissingReference(this, "switchBool");
        return;
    }
    _subscription = saved->OnDataChanged.SubscribeScoped(this, [this](bool on) { Apply(on); });
    Apply(saved->Value());
}

void SoundVolumeControl::OnDisable() {
    _subscription.Reset();
}

void SoundVolumeControl::Apply(bool on) {
    if (Platform::AudioSource* s = source.Get()) s->volume = on ? 1.f : 0.f;
}

// ---------------------------------------------------------------- PlaySoundButton
Platform::Selectable* PlaySoundButton::Target() const {
    return gameObject() ? gameObject()->GetComponent<Platform::Selectable>() : nullptr;
}

void PlaySoundButton::OnPointerDown(const Platform::PointerEventData&) {
    Platform::Selectable* target = Target();
    if (target && target->IsInteractable()) PlaySound();
}

// ---------------------------------------------------------------- PopSoundPlayer
void PopSoundPlayer::Awake() {
    if (PopSoundPlayerEvent* access = eventObject.Get()) access->SetInstance(this);
}

void PopSoundPlayer::Play(float pitch) {
    Platform::AudioSource* s = source.Get();
    if (!s) {
        Platform::MissingReference(this, "source");
        return;
    }
    s->pitch = pitch;
    s->Play();
}

void PopSoundPlayer::PlayAutoPitch() {
    ++_playAutoPitchCount;
    if (_playAutoPitchCount < _playAutoPitchMaxCount) {
        Play(floorPitch + _pitchStep * static_cast<float>(_playAutoPitchCount));
        return;
    }
    _playAutoPitchCount = 0;
    if (IsActiveAndEnabled()) StartCoroutine(IeChangePitch(floorPitch));
}

Platform::Task PopSoundPlayer::IeChangePitch(float pitch2) {
    Platform::AudioSource* s = source.Get();
    if (!s) co_return;
    const float p1 = s->pitch;
    Play(pitch2);
    const float length = pitch2 > 0 ? s->clip.length * 0.25f / pitch2 : 0;
    if (!(length > 0)) {
        s->pitch = pitch2;
        co_return;
    }
    float t = 0;
    while (t < length) {
        if (!source) co_return;
        s->pitch = p1 + (pitch2 - p1) * t / length;
        co_await Platform::NextFrame();
        t += Platform::Time::DeltaTime();
    }
    if (source) s->pitch = pitch2;
}

void PopSoundPlayerEvent::Play(float pitch) const {
    if (PopSoundPlayer* p = _instance.Get()) p->Play(pitch);
}
void PopSoundPlayerEvent::PlayAutoPitch() const {
    if (PopSoundPlayer* p = _instance.Get()) p->PlayAutoPitch();
}

}  // namespace SoundManager
