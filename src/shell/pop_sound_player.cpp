/*
 * Plays a pop whose pitch climbs over repeated calls and then glides back to the floor. The player
 * registers itself in a data asset on Awake, and calls made through that asset are forwarded to
 * it.
 */
#include "shell/pop_sound_player.h"

#include "platform/time.h"
#include "platform/wiring.h"

namespace SoundManager {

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
    // With a floor of 1, the first call plays at 1.22 and the seventh at 2.54.
    if (_playAutoPitchCount < _playAutoPitchMaxCount) {
        Play(floorPitch + _pitchStep * static_cast<float>(_playAutoPitchCount));
        return;
    }
    _playAutoPitchCount = 0;
    // An inactive player skips this sound, though the count has already restarted.
    if (IsActiveAndEnabled()) StartCoroutine(IeChangePitch(floorPitch));
}

Platform::Task PopSoundPlayer::IeChangePitch(float pitch2) {
    Platform::AudioSource* s = source.Get();
    if (!s) co_return;
    // Read before Play overwrites the pitch, since the glide starts from it.
    const float p1 = s->pitch;
    Play(pitch2);
    // A quarter of the clip's playing time at the final pitch: 0.4 s at pitch 1 glides for 0.1 s.
    const float length = pitch2 > 0 ? s->clip.length * 0.25f / pitch2 : 0;
    if (!(length > 0)) {
        s->pitch = pitch2;
        co_return;
    }
    float t = 0;
    while (t < length) {
        // The source may be destroyed between frames, so it is checked before the raw pointer is
        // used again.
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
