#pragma once
// The tile pop, at a chosen or climbing pitch, and the data asset the game reaches it through.
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"

namespace SoundManager {

class PopSoundPlayerEvent;

class PopSoundPlayer : public Platform::Component {
    TM_COMPONENT(PopSoundPlayer)
  public:
    Platform::Ref<PopSoundPlayerEvent> eventObject;
    Platform::Ref<Platform::AudioSource> source;
    float floorPitch = 1;

    void Awake() override;
    // Restarts the pop sound at this pitch.
    void Play(float pitch);
    // Calls 1..7 climb by _pitchStep from floorPitch; the eighth glides back down and the count
    // starts again.
    void PlayAutoPitch();
    int AutoPitchCount() const { return _playAutoPitchCount; }

  private:
    Platform::Task IeChangePitch(float pitch2);
    int _playAutoPitchCount = 0;
    int _playAutoPitchMaxCount = 8;
    float _pitchStep = 0.22f;
};

class PopSoundPlayerEvent : public Platform::DataAsset {
  public:
    PopSoundPlayer* Instance() const { return _instance.Get(); }
    void SetInstance(PopSoundPlayer* player) { _instance = player; }
    // Ignored while no player is alive.
    void Play(float pitch) const;
    void PlayAutoPitch() const;

  private:
    Platform::Ref<PopSoundPlayer> _instance;
};

}  // namespace SoundManager
