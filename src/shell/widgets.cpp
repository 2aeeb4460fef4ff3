/*
 * Implements small interface parts, each driven by platform callbacks: Update for the hint,
 * pointer events for presses, taps and swipes, and a change event for the switch. The scale
 * effects share IeZoom, which keeps the resting scale in an optional owned by the calling
 * component, so a restarted animation still works from the true size. Parts that animate stop
 * their own earlier run before they start another.
 */
#include "shell/widgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/log.h"
#include "platform/time.h"
#include "platform/wiring.h"

namespace Ui {

// Copies the object's anchors to the bubble so that both anchored positions are measured from the
// same reference, then shifts the bubble. Nothing moves when one of the three rectangles is
// missing.
void FirstTimeHint::Place() {
    auto* own = gameObject()->GetComponent<Platform::RectTransform>();
    Platform::GameObject* bubble = view.Get();
    auto* rect = bubble ? bubble->GetComponent<Platform::RectTransform>() : nullptr;
    Platform::GameObject* parent = gameObject()->Parent();
    auto* row = parent ? parent->GetComponent<Platform::RectTransform>() : nullptr;
    if (!own || !rect || !row) return;
    rect->anchorMin = own->anchorMin;
    rect->anchorMax = own->anchorMax;
    // A parent taller than wide counts as a column. With an object of 100 by 100, a bubble of 60
    // by 40 and a gap of 8, a column shifts the bubble by -88 in x and a row by 78 in y.
    const bool column = row->sizeDelta.y > row->sizeDelta.x;
    const Platform::Vector2 size = own->sizeDelta, hint = rect->sizeDelta;
    rect->anchoredPosition =
        own->anchoredPosition + (column ? Platform::Vector2{-(size.x + hint.x) / 2 - gap, 0}
                                        : Platform::Vector2{0, (size.y + hint.y) / 2 + gap});
}

double FirstTimeHint::UpdateDueIn() const {
    const Platform::GameObject* bubble = view.Get();
    if (!bubble) return kNotDue;
    if (bubble->ActiveSelf()) return 0;
    const DataManager::SavedDataBoolObject* flag = seen.Get();
    // A missing flag counts as already seen, and Update agrees by returning early on it.
    return !flag || flag->Value() ? kNotDue : 0;
}

void FirstTimeHint::Update() {
    Platform::GameObject* bubble = view.Get();
    if (!bubble) return;
    if (bubble->ActiveSelf()) {
        // Repeated each frame so the bubble follows its object when the layout moves it.
        Place();
        _left -= Platform::Time::DeltaTime();
        if (_left <= 0) Dismiss();
        return;
    }
    // Update runs only while the object is on screen: this is its first appearance.
    DataManager::SavedDataBoolObject* flag = seen.Get();
    // The ready callback is asked last, only for a hint whose flag exists and is still unset.
    if (!flag || flag->Value() || (ready && !ready())) return;
    flag->SetValue(true);
    _left = showSeconds;
    Place();
    bubble->SetActive(true);
}

void FirstTimeHint::Dismiss() {
    if (Platform::GameObject* bubble = view.Get()) bubble->SetActive(false);
}

namespace {
Platform::Vector3 Scaled(Platform::Vector3 s, float k) {
    return {s.x * k, s.y * k, s.z * k};
}

// Takes the largest key time, so the keys need no order; a curve without keys gives 0.
float LastKeyTime(const Platform::AnimationCurve& curve) {
    float length = 0;
    for (const auto& k : curve.Keys()) length = std::max(length, k.time);
    return length;
}
}  // namespace

// The coroutine holds target, curve and defaultScale by pointer or reference across frames, so all
// three must outlive it; the callers here pass their own object and fields.
Platform::Task IeZoom(Platform::GameObject* target, const Platform::AnimationCurve& curve,
                      std::optional<Platform::Vector3>& defaultScale) {
    if (!defaultScale) defaultScale = target->LocalScale();
    const float length = LastKeyTime(curve);
    float t = 0;
    while (t < length) {
        target->SetLocalScale(Scaled(*defaultScale, curve.Evaluate(t)));
        co_await Platform::NextFrame();
        t += Platform::Time::DeltaTime();
    }
    // The loop ends before it samples the last key: with a length of 0.16 and frames of 0.1 it
    // samples 0 and 0.1, then t is 0.2 and this line applies the end value.
    target->SetLocalScale(Scaled(*defaultScale, curve.Evaluate(length)));
}

// ---------------------------------------------------------------- ScaleWhenPress
Platform::Selectable* ScaleWhenPress::Target() const {
    return gameObject() ? gameObject()->GetComponent<Platform::Selectable>() : nullptr;
}

void ScaleWhenPress::OnPointerDown(const Platform::PointerEventData&) {
    Platform::Selectable* target = Target();
    if (!target || !target->IsInteractable()) return;
    StopAllCoroutines();
    StartCoroutine(IeZoom(gameObject(), curve, _defaultScale));
}

void ScaleWhenPress::OnPointerUp(const Platform::PointerEventData&) {
    StopAllCoroutines();
    // Stopping in mid-curve could leave the object shrunk, so the resting scale is put back;
    // before the first animated press there is none to restore.
    if (_defaultScale) gameObject()->SetLocalScale(*_defaultScale);
}

// ---------------------------------------------------------------- ColliderButton
void ColliderButton::OnPointerDown(const Platform::PointerEventData&) {
    if (IsMouseOverUi()) return;
    onPressed.Invoke();
    _pressed = true;
}

void ColliderButton::OnPointerUp(const Platform::PointerEventData&) {
    // Looks at the earlier press and not at where the pointer is now, so a release over the
    // interface still ends a press that began on the object.
    if (!_pressed) return;
    onReleased.Invoke();
    _pressed = false;
}

void ColliderButton::OnPointerClick(const Platform::PointerEventData&) {
    if (IsMouseOverUi()) return;
    onTapped.Invoke();
}

void ColliderButtonAnim::PlayAnimZoom() {
    // Stops this zoom alone by its handle, and does so before the active check, so a call on an
    // inactive object still ends the old run.
    StopCoroutine(_zoom);
    if (!IsActiveAndEnabled()) return;
    _zoom = StartCoroutine(IeZoom(gameObject(), curve, _defaultScale));
}

// ---------------------------------------------------------------- SnapScrollRect
int SnapScrollRect::ItemCount() const {
    Platform::RectTransform* strip = content.Get();
    if (!strip) return 0;
    int n = 0;
    for (const auto& child : strip->gameObject()->Children())
        if (child->ActiveSelf()) ++n;
    return n;
}

void SnapScrollRect::OnPointerDown(const Platform::PointerEventData&) {
    _deltaDrag = {};
}

void SnapScrollRect::OnDrag(const Platform::PointerEventData& e) {
    _deltaDrag = _deltaDrag + e.delta;
    // Deltas are summed since the press, so three moves of 5 reach 15 and pass the default limit
    // of 13 though none does alone.
    if (std::abs(_deltaDrag.x) > maxIdleDelta) DragTo(_deltaDrag.x);
}

void SnapScrollRect::DragTo(float direction) {
    if (_draging) return;
    StopAllCoroutines();
    StartCoroutine(IeDragTo(direction));
}

std::optional<Platform::Vector2> SnapScrollRect::GetTargetPosition(Platform::Vector2 currentPos,
                                                                   float direction) const {
    if (childSpace == 0) return std::nullopt;
    // With childSpace 600, no padding and three items, x of -610 rounds to index -1. A negative
    // direction gives -2 and the target -1200; from there the next one gives -3, which is out of
    // range, so nothing moves.
    int i = Platform::RoundToInt((currentPos.x - paddingLeft) / childSpace);
    i += direction > 0 ? 1 : -1;
    if (-ItemCount() < i && i <= 0)
        return Platform::Vector2{childSpace * static_cast<float>(i), currentPos.y};
    return std::nullopt;
}

Platform::Task SnapScrollRect::IeDragTo(float direction) {
    // Set before the first wait so that DragTo ignores swipes during the snap. Each exit below
    // clears it, or no later swipe would be accepted.
    _draging = true;
    Platform::RectTransform* strip = content.Get();
    if (!strip) {
        _draging = false;
        co_return;
    }
    const Platform::Vector2 start = strip->anchoredPosition;
    const std::optional<Platform::Vector2> target = GetTargetPosition(start, direction);
    if (!target) {
        _draging = false;
        co_return;
    }
    float t = 0;
    while (t < timeAnimate) {
        // A quarter of a sine wave starts fast and slows towards the end: halfway through the time
        // k is already about 0.71.
        const float k = Platform::Clamp01(std::sin(t / timeAnimate * std::numbers::pi_v<float> / 2));
        strip->anchoredPosition = start + (*target - start) * k;
        co_await Platform::NextFrame();
        // The strip may have gone away during the wait, so the reference is checked before the raw
        // pointer is used again.
        if (!content) {
            _draging = false;
            co_return;
        }
        t += Platform::Time::DeltaTime();
    }
    // A slow last frame would otherwise leave the strip short of its item, and the next swipe
    // would round to the wrong one.
    strip->anchoredPosition = *target;
    _draging = false;
}

// ---------------------------------------------------------------- SwitchView
bool SwitchView::IsInteractable() const {
    auto* control = gameObject() ? gameObject()->GetComponent<Platform::Selectable>() : nullptr;
    return !control || control->IsInteractable();
}

void SwitchView::OnEnable() {
    DataManager::SavedDataBoolObject* saved = boolObject.Get();
    _subscription = saved ? saved->OnDataChanged.SubscribeScoped(this, [this](bool) { Refresh(); })
                          : Platform::Subscription();
    Refresh();
}

void SwitchView::OnDisable() {
    _subscription.Reset();
}

void SwitchView::Refresh() {
    DataManager::SavedDataBoolObject* saved = boolObject.Get();
    if (!saved) {
        Platform::MissingReference(this, "boolObject");
        return;
    }
    const bool on = saved->Value();
    if (auto* v = onView.Get()) v->SetActive(on);
    if (auto* v = offView.Get()) v->SetActive(!on);
}

void SwitchView::Toggle() {
    if (!IsInteractable()) return;
    DataManager::SavedDataBoolObject* saved = boolObject.Get();
    if (!saved) {
        Platform::MissingReference(this, "boolObject");
        return;
    }
    // There is no Refresh here: the two views follow through the change event subscribed in
    // OnEnable.
    saved->SetValue(!saved->Value());
}

void SwitchView::OnPointerClick(const Platform::PointerEventData&) {
    Toggle();
}

// ---------------------------------------------------------------- TextFormatView
std::string TextFormatView::SetString(const std::vector<std::string>& inputs) {
    std::string result = format;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string placeholder = "{" + std::to_string(i) + "}";
        // The search resumes behind the inserted text, so an input that contains its own
        // placeholder, such as "{0}" for input 0, does not loop for ever.
        for (std::size_t at = result.find(placeholder); at != std::string::npos;
             at = result.find(placeholder, at + inputs[i].size())) {
            result.replace(at, placeholder.size(), inputs[i]);
        }
    }
    if (Platform::Text* label = textView.Get()) label->text = result;
    return result;
}

// ---------------------------------------------------------------- UIProgressBar
float UIProgressBar::MaxWidth() const {
    Platform::RectTransform* o = outer.Get();
    const float width = o ? o->GetRect().width : 0;
    return width - padding.left - padding.right;
}

void UIProgressBar::Init() {
    inited = true;
    if (Platform::RectTransform* fill = inner.Get()) {
        fill->anchorMin = {0, 0};
        fill->anchorMax = {1, 1};
    }
}

void UIProgressBar::SetPercent(float percent) {
    if (!inited) Init();
    currentPercent = percent;
    UpdateView();
}

void UIProgressBar::UpdateView() {
    Platform::RectTransform* fill = inner.Get();
    if (!fill) {
        Platform::MissingReference(this, "inner");
        return;
    }
    const float p = Platform::Clamp01(currentPercent);
    const float max = MaxWidth();
    // With max 90 and minFill 20, a fraction of 0.1 gives 20 instead of 9, while 0 gives an empty
    // bar; the outer min keeps a large minFill from spilling over the padding.
    const float width = p > 0 ? std::min(max, std::max(max * p, minFill)) : 0;
    fill->SetOffsetMin({padding.left, padding.bottom});
    fill->SetOffsetMax({-(max - width + padding.right), -padding.top});
}

}  // namespace Ui
