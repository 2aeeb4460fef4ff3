/*
 * Plays keyframed clips on game objects. Enabled animators register in a shared list that TickAll
 * walks. A tick first tries to spend a queued trigger on a state change; otherwise it advances the
 * clip time, writes the curve values to the objects through Apply and calls event receivers
 * through Fire. Play is the way into a state, whether from outside, from a trigger or from a
 * finished clip's next state.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/render.h"

namespace Platform {

float EaseValue(Ease e, float t) {
    t = Clamp01(t);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::Constant:
            // Holds the earlier key's value right up to the next key's time.
            return 0;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        }
        case Ease::InOutSine:
            return -(std::cos(std::numbers::pi_v<float> * t) - 1) / 2;
        case Ease::Smooth:
            return t * t * (3 - 2 * t);
    }
    return t;
}

void AnimationCurve::AddKey(float time, float value, Ease ease) {
    Key k{time, value, ease};
    // A key with an existing time goes after its equals, so two keys at one time make a step
    // between their values.
    auto it =
        std::upper_bound(_keys.begin(), _keys.end(), time, [](float t, const Key& x) { return t < x.time; });
    _keys.insert(it, k);
}

float AnimationCurve::Evaluate(float time) const {
    if (_keys.empty()) return 0;
    if (time <= _keys.front().time) return _keys.front().value;
    if (time >= _keys.back().time) return _keys.back().value;
    // The early returns leave time strictly between the first and last key, so hi is never begin
    // or end and hi - 1 is valid. This needs sorted keys, and the list constructor does not sort
    // them.
    auto hi =
        std::upper_bound(_keys.begin(), _keys.end(), time, [](float t, const Key& x) { return t < x.time; });
    auto lo = hi - 1;
    const float span = hi->time - lo->time;
    const float u = span > 0 ? (time - lo->time) / span : 1;
    return lo->value + (hi->value - lo->value) * EaseValue(lo->ease, u);
}

const AnimatorState* AnimatorController::Find(const std::string& name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

namespace {
std::vector<WeakRef>& Animators() {
    static std::vector<WeakRef> list;
    return list;
}
}  // namespace

void Animator::OnEnable() {
    Animators().emplace_back(this);
    // The default state is entered once, on the first enable that finds a controller with states;
    // later enables resume the state and time already held.
    if (!_entered && controller && !controller->states.empty()) {
        _entered = true;
        Play(controller->states.front().name);
    }
}
void Animator::OnDisable() {
    std::erase_if(Animators(), [this](const WeakRef& r) { return r.Get() == this; });
}

// Triggers queue up, duplicates included, and one that no transition accepts yet stays until a
// state takes it or ResetTrigger removes every copy.
void Animator::SetTrigger(const std::string& trigger) {
    _triggers.push_back(trigger);
}
void Animator::ResetTrigger(const std::string& trigger) {
    std::erase(_triggers, trigger);
}

void Animator::Play(const std::string& state, float normalizedTime) {
    _state = state;
    _time = 0;
    // Marks a start from the beginning, so the first tick also fires events at time 0.
    _justEntered = normalizedTime <= 0;
    if (!controller) return;
    if (const auto* s = controller->Find(state); s && s->clip) {
        _time = normalizedTime * s->clip->length;
        Apply(*s->clip, _time);
    }
}

// A looping clip always counts as playing, a one-shot only until its time reaches the length.
bool Animator::IsPlaying() const {
    if (!controller) return false;
    const auto* s = controller->Find(_state);
    return s && s->clip && (s->clip->loop || _time < s->clip->length);
}

void Animator::TickAll(float dt) {
    auto list = Animators();  // snapshot: events may enable or disable animators
    for (auto& r : list)
        if (auto* a = dynamic_cast<Animator*>(r.Get()); a && a->IsActiveAndEnabled()) a->Tick(dt);
}

bool Animator::AnyPlaying() {
    for (auto& r : Animators())
        if (auto* a = dynamic_cast<Animator*>(r.Get()); a && a->IsActiveAndEnabled() && a->IsPlaying())
            return true;
    return false;
}

void Animator::Tick(float dt) {
    if (!controller) return;
    // Triggers are consumed by the first transition that takes them.
    for (auto it = _triggers.begin(); it != _triggers.end();) {
        const AnimatorTransition* taken = nullptr;
        for (auto& t : controller->transitions)
            if (t.trigger == *it && (t.from.empty() || t.from == _state)) {
                taken = &t;
                break;
            }
        if (taken) {
            it = _triggers.erase(it);
            Play(taken->to);
            return;  // the new state starts advancing next frame
        } else {
            ++it;
        }
    }
    const AnimatorState* s = controller->Find(_state);
    if (!s || !s->clip) return;
    const AnimationClip& clip = *s->clip;
    const float before = _justEntered ? -1.0f : _time;
    _justEntered = false;
    // The max turns the -1 start marker back into 0 before time is added.
    float after = std::max(before, 0.0f) + dt * s->speed * speed;
    if (applyRootMotion && gameObject()) {
        const Vector3 p = gameObject()->Position();
        gameObject()->SetPosition({p.x + clip.rootVelocity.x * dt * s->speed * speed,
                                   p.y + clip.rootVelocity.y * dt * s->speed * speed, p.z});
    }
    if (clip.loop && clip.length > 0) {
        // Crossing the end fires in pieces: with length 1, time 0.9 and a step of 0.3, events in
        // (0.9, 1] fire, then those from 0 to 0.2, and the time becomes 0.2.
        Fire(clip, before, std::min(after, clip.length));  // NOLINT
        while (after >= clip.length) {
            after -= clip.length;
            Fire(clip, -1, std::min(after, clip.length));
        }
        _time = after;
        Apply(clip, _time);
        return;
    }
    // On the first tick after a start, before is -1, so even a zero-length clip gets one pass to
    // fire its events and move on to next.
    if (before >= clip.length && before >= 0) return;  // finished, holding the last frame
    after = std::min(after, clip.length);
    _time = after;
    Apply(clip, _time);
    Fire(clip, before, after);
    // Time past the end is dropped; the next state starts at 0.
    if (_time >= clip.length && !s->next.empty() && controller->Find(s->next)) Play(s->next);
}

void Animator::Apply(const AnimationClip& clip, float t) {
    GameObject* root = gameObject();
    if (!root) return;
    for (auto& tr : clip.tracks) {
        GameObject* g = tr.path.empty() ? root : root->Find(tr.path);
        if (!g) continue;
        const float v = tr.curve.Evaluate(t);
        // Read afresh for each track, so an X track and a Y track on one object do not undo each
        // other.
        Vector3 lp = g->LocalPosition();
        Vector3 ls = g->LocalScale();
        switch (tr.property) {
            case AnimProperty::PositionX:
                g->SetLocalPosition({v, lp.y, lp.z});
                break;
            case AnimProperty::PositionY:
                g->SetLocalPosition({lp.x, v, lp.z});
                break;
            case AnimProperty::ScaleX:
                g->SetLocalScale({v, ls.y, ls.z});
                break;
            case AnimProperty::ScaleY:
                g->SetLocalScale({ls.x, v, ls.z});
                break;
            case AnimProperty::ScaleUniform:
                g->SetLocalScale({v, v, ls.z});
                break;
            case AnimProperty::Rotation:
                g->SetLocalRotation(v);
                break;
            case AnimProperty::Alpha:
                for (auto* r : g->GetComponents<Renderer>()) r->alpha = v;
                break;
            case AnimProperty::ColorR:
            case AnimProperty::ColorG:
            case AnimProperty::ColorB:
                for (auto* r : g->GetComponents<SpriteRenderer>()) {
                    if (tr.property == AnimProperty::ColorR) r->color.r = v;
                    if (tr.property == AnimProperty::ColorG) r->color.g = v;
                    if (tr.property == AnimProperty::ColorB) r->color.b = v;
                }
                break;
        }
    }
}

void Animator::Fire(const AnimationClip& clip, float from, float to) {
    if (clip.events.empty() || !gameObject()) return;
    // Events at (from, to]; a clip that has just started passes from = -1 so time 0 counts.
    std::vector<const AnimationEvent*> due;
    for (auto& e : clip.events)
        if (e.time > from && e.time <= to) due.push_back(&e);
    // Events due in one step run in the clip's listed order, not sorted by time.
    for (const AnimationEvent* e : due)
        for (auto* rcv : gameObject()->GetComponents<IAnimationEventReceiver>()) rcv->OnAnimationEvent(*e);
}

}  // namespace Platform
