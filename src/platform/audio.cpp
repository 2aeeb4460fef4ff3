/*
 * Turns play requests from AudioSource components into numbered backend voices and keeps the two
 * in step once a frame. A clip takes its length from the installed provider, Play or PlayOneShot
 * hands it to the backend, and the source joins a shared list of sounding sources. Audio::Update
 * first lets those sources drop finished voices and send changed settings, then advances the
 * backend. The null backend makes no sound but counts down the time of voices that do not loop, so
 * clips still end.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/log.h"

namespace Platform {

AudioClip AudioClip::Named(const std::string& name) {
    const ISoundProvider* sounds = Audio::Sounds();
    // The length is copied into the clip here, so installing another provider later does not
    // change clips already made.
    AudioClip c{name, sounds ? sounds->Length(name) : 0};
    if (c.length <= 0 && !name.empty()) {
        static std::set<std::string> warned;
        // insert reports true only for a name not seen before, which limits the warning to one per
        // name for the whole run.
        if (warned.insert(name).second) Log::Warning("Unknown sound clip: {0}", name);
    }
    return c;
}

// ---------------------------------------------------------------- null backend
int NullAudioBackend::PlayVoice(const AudioClip& clip, float volume, float pitch, bool loop) {
    if (clip.Empty()) return 0;
    // Ids start at 1 because callers read 0 as no voice.
    const int id = _next++;
    if (_history.size() == kHistoryLimit) _history.pop_front();
    _history.push_back({clip.name, volume, pitch, loop, id});
    ++_playedCounts[clip.name];
    // The floor keeps the division below finite: a 2 s clip lasts 4 s at pitch 0.5, and at pitch 0
    // it lasts 200 s. The history and the voice keep the pitch as it was asked for.
    const float p = std::max(pitch, 0.01f);
    _voices.push_back({id, clip.length / p, loop, volume, pitch});
    return id;
}

void NullAudioBackend::StopVoice(int voice) {
    std::erase_if(_voices, [voice](const Voice& v) { return v.id == voice; });
}

void NullAudioBackend::SetVoice(int voice, float volume, float pitch) {
    for (auto& v : _voices)
        if (v.id == voice) {
            v.volume = volume;
            if (pitch > 0) v.pitch = pitch;
        }
}

const NullAudioBackend::Voice* NullAudioBackend::FindVoice(int voice) const {
    for (auto& v : _voices)
        if (v.id == voice) return &v;
    return nullptr;
}

bool NullAudioBackend::VoicePlaying(int voice) const {
    return FindVoice(voice) != nullptr;
}
float NullAudioBackend::VoiceVolume(int voice) const {
    const Voice* v = FindVoice(voice);
    return v ? v->volume : 0;
}
float NullAudioBackend::VoicePitch(int voice) const {
    const Voice* v = FindVoice(voice);
    return v ? v->pitch : 0;
}
int NullAudioBackend::PlayingCount() const {
    return static_cast<int>(_voices.size());
}

int NullAudioBackend::CountPlayed(const std::string& clip) const {
    const auto it = _playedCounts.find(clip);
    return it == _playedCounts.end() ? 0 : it->second;
}

void NullAudioBackend::ClearHistory() {
    _history.clear();
    _playedCounts.clear();
}

void NullAudioBackend::Update(float dt) {
    for (auto& v : _voices)
        if (!v.loop) v.remaining -= dt;
    // A little slack so a clip of exactly n frames ends on the n-th frame despite rounding.
    std::erase_if(_voices, [](const Voice& v) { return !v.loop && v.remaining <= 1e-5f; });
}

// ---------------------------------------------------------------- Audio
namespace {
// The backend pointer is never null: it starts as a null backend and SetBackend replaces a null
// argument with one, so Backend() can dereference it unchecked.
struct AudioState {
    std::shared_ptr<IAudioBackend> backend = std::make_shared<NullAudioBackend>();
    std::shared_ptr<const ISoundProvider> sounds;
    // Sources with a voice: the only ones Update has to look at.
    std::vector<AudioSource*> sounding;
};
AudioState& State() {
    static AudioState s;
    return s;
}
// Play and PlayOneShot may both mark the same source, so a source already listed is not added
// twice.
void MarkSounding(AudioSource* s) {
    auto& v = State().sounding;
    if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}
void UnmarkSounding(AudioSource* s) {
    std::erase(State().sounding, s);
}
}  // namespace

IAudioBackend& Audio::Backend() {
    return *State().backend;
}
void Audio::SetBackend(std::shared_ptr<IAudioBackend> backend) {
    if (!backend) backend = std::make_shared<NullAudioBackend>();
    // Voices of the old backend mean nothing to the new one.
    for (AudioSource* s : State().sounding) {
        // Voice numbers belong to the backend that gave them out; a kept number could stop or
        // change an unrelated voice of the new one.
        s->_voice = 0;
        s->_oneShots.clear();
    }
    State().sounding.clear();
    State().backend = std::move(backend);
}
void Audio::SetSoundProvider(std::shared_ptr<const ISoundProvider> provider) {
    State().sounds = std::move(provider);
}
const ISoundProvider* Audio::Sounds() {
    return State().sounds.get();
}
std::shared_ptr<const ISoundProvider> Audio::SharedSounds() {
    return State().sounds;
}
NullAudioBackend* Audio::Null() {
    return dynamic_cast<NullAudioBackend*>(State().backend.get());
}

void Audio::Update(float dt) {
    auto sources = State().sounding;  // Sync may unmark
    for (AudioSource* s : sources) s->Sync();
    // Runs after the sources have synced, so a voice that ends in this step is dropped by its
    // source on the next Update. IsPlaying asks the backend and sees the end at once.
    Backend().Update(dt);
}

// ---------------------------------------------------------------- AudioSource
AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      volume(o.volume),
      pitch(o.pitch),
      loop(o.loop),
      mute(o.mute),
      playOnAwake(o.playOnAwake) {}

// The list holds raw pointers, and Audio::Update would follow a dangling one if the source stayed
// in it.
AudioSource::~AudioSource() {
    UnmarkSounding(this);
}

// Only the source's own volume is capped at 1. The scale is merely kept from going negative, so
// volume 0.5 with scale 3 gives 1.5.
float AudioSource::EffectiveVolume(float scale) const {
    return mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f) * std::max(scale, 0.0f);
}

void AudioSource::Play() {
    if (clip.Empty()) return;
    if (!IsActiveAndEnabled()) {
        Log::WarningCtx(this, "Can not play a disabled audio source");
        return;
    }
    // Only the main voice is replaced; one-shots already sounding go on. The early returns above
    // leave a playing voice alone too.
    if (_voice) Audio::Backend().StopVoice(_voice);
    // What is sent is remembered so that Sync can tell a later change from no change.
    _sentVolume = EffectiveVolume(1);
    _sentPitch = std::max(pitch, 0.01f);
    _voice = Audio::Backend().PlayVoice(clip, _sentVolume, _sentPitch, loop);
    MarkSounding(this);
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    if (oneShot.Empty()) return;
    if (!IsActiveAndEnabled()) {
        Log::WarningCtx(this, "Can not play a disabled audio source");
        return;
    }
    const float v = EffectiveVolume(volumeScale);
    const int voice = Audio::Backend().PlayVoice(oneShot, v, std::max(pitch, 0.01f), false);
    if (!voice) return;
    // The raw scale is kept beside the sent volume because Sync works the volume out again from it
    // when volume or mute changes.
    _oneShots.push_back({voice, volumeScale, v});
    MarkSounding(this);
}

// Clears the voice numbers as it goes, so a repeated call, as from OnDisable and then OnDestroy,
// finds nothing left to stop.
void AudioSource::Stop() {
    auto& b = Audio::Backend();
    if (_voice) b.StopVoice(_voice);
    for (auto& o : _oneShots) b.StopVoice(o.voice);
    _voice = 0;
    _oneShots.clear();
    UnmarkSounding(this);
}

bool AudioSource::IsPlaying() const {
    auto& b = Audio::Backend();
    if (_voice && b.VoicePlaying(_voice)) return true;
    return std::any_of(_oneShots.begin(), _oneShots.end(),
                       [&b](const OneShot& o) { return b.VoicePlaying(o.voice); });
}

void AudioSource::Sync() {
    auto& b = Audio::Backend();
    // Finished voices are forgotten first, so no settings are sent to a voice that has ended.
    if (_voice && !b.VoicePlaying(_voice)) _voice = 0;
    if (_voice) {
        const float v = EffectiveVolume(1), p = std::max(pitch, 0.01f);
        // Exact comparison is enough: unchanged fields give the same floats again, and then the
        // backend is not called.
        if (v != _sentVolume || p != _sentPitch) {
            b.SetVoice(_voice, v, p);
            _sentVolume = v;
            _sentPitch = p;
        }
    }
    std::erase_if(_oneShots, [&b](const OneShot& o) { return !b.VoicePlaying(o.voice); });
    for (auto& o : _oneShots) {
        const float v = EffectiveVolume(o.scale);
        if (v != o.sentVolume) {
            // A one-shot keeps the pitch it started with.
            b.SetVoice(o.voice, v, -1);
            o.sentVolume = v;
        }
    }
    // This erases from the shared list, which is why Audio::Update walks a copy of it.
    if (!_voice && _oneShots.empty()) UnmarkSounding(this);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}
void AudioSource::OnDisable() {
    Stop();
}
void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace Platform
