#pragma once
// The wheel's pointer, which ticks as sector edges pass it.
#include <string>

#include "platform/audio.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace Ui::PopupSpin {

// The pointer: ticks once per sector edge that passes it, higher while the wheel is fast.
class SpinArrowView : public Platform::Component {
    TM_COMPONENT(SpinArrowView)
  public:
    static constexpr const char* kRotate0 = "Rotate0";
    static constexpr const char* kRotate1 = "Rotate1";

    Platform::Ref<Platform::GameObject> p0;
    Platform::Ref<Platform::GameObject> p1;
    // The tick sound's source.
    Platform::Ref<Platform::AudioSource> popSoundPlayer;
    float minPitch = 0.8f;
    float maxPitch = 1.4f;
    float maxTime = 0.3f;
    // The pointer's wobble on a tick, degrees; it settles back over wobbleSeconds.
    float wobbleDegrees = 14;
    float wobbleSeconds = 0.12f;

    Platform::Vector2 P1() const;
    Platform::Vector2 P2() const;
    // One tick: sign true while the wheel turns the negative (clockwise) way.
    void PlayAnimRotate(bool sign);
    void Update() override;

    int Ticks() const { return _ticks; }
    const std::string& LastTrigger() const { return _lastTrigger; }
    float LastPitch() const { return _lastPitch; }

  private:
    double lastTimeRotate = -1000;
    float _wobble = 0;
    int _ticks = 0;
    std::string _lastTrigger;
    float _lastPitch = 1;
};

}  // namespace Ui::PopupSpin
