#pragma once
// Keyframed animation: curves, clips with tracks and events, controllers with named states
// and triggers, and the Animator component that plays them. Animators advance after the
// frame's tasks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace Platform {

enum class Ease { Linear, Constant, InQuad, OutQuad, InOutQuad, OutBack, InOutSine, Smooth };
float EaseValue(Ease e, float t);

// Value over time. Between two keys the value follows the earlier key's ease.
class AnimationCurve {
  public:
    struct Key {
        float time;
        float value;
        Ease ease = Ease::Linear;
    };
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Key> keys) : _keys(keys) {}
    static AnimationCurve Constant(float v) { return {{0, v}}; }
    static AnimationCurve Linear(float t0, float v0, float t1, float v1) { return {{t0, v0}, {t1, v1}}; }

    void AddKey(float time, float value, Ease ease = Ease::Linear);
    float Evaluate(float time) const;
    // Time of the last key; 0 for an empty curve.
    float Length() const { return _keys.empty() ? 0 : _keys.back().time; }
    bool Empty() const { return _keys.empty(); }
    const std::vector<Key>& Keys() const { return _keys; }

  private:
    std::vector<Key> _keys;
};

enum class AnimProperty {
    PositionX,
    PositionY,
    ScaleX,
    ScaleY,
    ScaleUniform,
    Rotation,
    Alpha,
    ColorR,
    ColorG,
    ColorB
};

// A property of one object (by child path below the animator; empty: the animator's object).
struct AnimationTrack {
    std::string path;
    AnimProperty property;
    AnimationCurve curve;
};

// Calls a method by name on the receivers of the animator's object, with a parameter.
struct AnimationEvent {
    float time = 0;
    std::string function;
    int intParameter = 0;
    float floatParameter = 0;
    std::string stringParameter;
};

class IAnimationEventReceiver {
  public:
    virtual ~IAnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const AnimationEvent& e) = 0;
};

struct AnimationClip {
    std::string name;
    float length = 0;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
    // Root motion: world units per second the object moves while the clip plays.
    Vector2 rootVelocity;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1;
    // State entered when a non-looping clip ends (empty: stay on the last frame).
    std::string next;
};

struct AnimatorTransition {
    std::string from;  // empty: from any state
    std::string trigger;
    std::string to;
};

struct AnimatorController {
    std::vector<AnimatorState> states;  // the first is the default state
    std::vector<AnimatorTransition> transitions;
    const AnimatorState* Find(const std::string& name) const;
};

class Animator : public Component {
    TM_COMPONENT(Animator)
  public:
    std::shared_ptr<const AnimatorController> controller;
    bool applyRootMotion = false;
    float speed = 1;

    void SetTrigger(const std::string& trigger);
    void ResetTrigger(const std::string& trigger);
    void Play(const std::string& state, float normalizedTime = 0);
    const std::string& CurrentState() const { return _state; }
    float StateTime() const { return _time; }
    bool IsPlaying() const;

    void OnEnable() override;
    void OnDisable() override;
    // Advances every active animator by the frame's time; the frame loop calls it.
    static void TickAll(float dt);
    // Whether an active animator is playing a clip (a frame loop that rests must not).
    static bool AnyPlaying();

  private:
    void Tick(float dt);
    void Apply(const AnimationClip& clip, float t);
    void Fire(const AnimationClip& clip, float from, float to);
    std::string _state;
    float _time = 0;
    std::vector<std::string> _triggers;
    bool _entered = false;
    bool _justEntered = false;
};

}  // namespace Platform
