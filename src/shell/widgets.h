#pragma once
// Small reusable pieces the screens are assembled from: press animations, tappable world
// objects that ignore taps meant for the interface, a list that snaps one item per swipe, an
// on/off switch bound to a saved boolean, a formatted label and a progress bar.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "persistence/saved_data_object.h"
#include "platform/animation.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "platform/ui.h"

namespace Ui {

// Scales an object by a curve over time; the first call remembers the resting scale so a
// later start never captures a scale in mid-animation.
Platform::Task IeZoom(Platform::GameObject* target, const Platform::AnimationCurve& curve,
                      std::optional<Platform::Vector3>& defaultScale);

// A hint bubble shown the first time its object is on screen: the saved flag is set as it shows,
// so it never shows again; it goes when dismissed (its button pressed) or after showSeconds.
// The bubble is a sibling of the object it explains (a greyed button must not grey it too) and
// stays beside it: above it in a row, before it in a column.
class FirstTimeHint : public Platform::Component {
    TM_COMPONENT(FirstTimeHint)
  public:
    Platform::Ref<DataManager::SavedDataBoolObject> seen;
    Platform::Ref<Platform::GameObject> view;
    float showSeconds = 6;
    float gap = 8;  // canvas units between the object and the bubble
    // Whether the screen is settled enough for a first look (a level still fading in may yet
    // hide the object); unset means always.
    std::function<bool()> ready;

    void Update() override;
    // Frames while the bubble shows or its first look waits for its moment; none once seen.
    double UpdateDueIn() const override;
    void Dismiss();
    bool Showing() const { return view && view->ActiveSelf(); }

  private:
    void Place();
    float _left = 0;
};

class ScaleWhenPress : public Platform::Component,
                       public Platform::IPointerDownHandler,
                       public Platform::IPointerUpHandler {
    TM_COMPONENT(ScaleWhenPress)
  public:
    Platform::AnimationCurve curve{{0, 1}, {0.08f, 0.9f}, {0.16f, 1}};

    Platform::Selectable* Target() const;
    const std::optional<Platform::Vector3>& DefaultScale() const { return _defaultScale; }
    void OnPointerDown(const Platform::PointerEventData& e) override;
    void OnPointerUp(const Platform::PointerEventData& e) override;

  private:
    std::optional<Platform::Vector3> _defaultScale;
};

// A tappable object in the world (with a BoxCollider2D). Taps that land on the interface
// drawn above it never reach it.
class ColliderButton : public Platform::Component,
                       public Platform::IPointerDownHandler,
                       public Platform::IPointerUpHandler,
                       public Platform::IPointerClickHandler {
    TM_COMPONENT(ColliderButton)
  public:
    Platform::EventSlot<> onTapped;
    Platform::EventSlot<> onPressed;
    Platform::EventSlot<> onReleased;

    bool IsMouseOverUi() const { return Platform::Input::IsPointerOverUi(); }
    bool Pressed() const { return _pressed; }
    void OnPointerDown(const Platform::PointerEventData& e) override;
    void OnPointerUp(const Platform::PointerEventData& e) override;
    void OnPointerClick(const Platform::PointerEventData& e) override;

  private:
    bool _pressed = false;
};

class ColliderButtonAnim : public Platform::Component {
    TM_COMPONENT(ColliderButtonAnim)
  public:
    Platform::AnimationCurve curve{{0, 1}, {0.1f, 1.15f}, {0.2f, 1}};

    // Restarts the scale animation (for design-time wiring).
    void PlayAnimZoom();

  private:
    std::optional<Platform::Vector3> _defaultScale;
    Platform::TaskHandle _zoom;
};

// A horizontal list that moves one item per swipe. Item k sits at strip position
// -k * childSpace; the ends do not move further.
class SnapScrollRect : public Platform::Component,
                       public Platform::IPointerDownHandler,
                       public Platform::IDragHandler {
    TM_COMPONENT(SnapScrollRect)
  public:
    Platform::Ref<Platform::RectTransform> content;
    float timeAnimate = 0.25f;
    float childSpace = 600;
    float paddingLeft = 0;
    float maxIdleDelta = 13;

    // Direct children of the strip whose own active flag is set.
    int ItemCount() const;
    bool Dragging() const { return _draging; }
    // Snaps one item towards the sign of direction; ignored while a snap runs.
    void DragTo(float direction);
    std::optional<Platform::Vector2> GetTargetPosition(Platform::Vector2 currentPos, float direction) const;

    void OnPointerDown(const Platform::PointerEventData& e) override;
    void OnDrag(const Platform::PointerEventData& e) override;

  private:
    Platform::Task IeDragTo(float direction);
    Platform::Vector2 _deltaDrag;
    bool _draging = false;
};

// An on/off control bound to a saved boolean: shows onView or offView, and a click writes the
// negated value (which saves it and tells every listener).
class SwitchView : public Platform::Component, public Platform::IPointerClickHandler {
    TM_COMPONENT(SwitchView)
  public:
    Platform::Ref<DataManager::SavedDataBoolObject> boolObject;
    Platform::Ref<Platform::GameObject> onView;
    Platform::Ref<Platform::GameObject> offView;

    // The selectable control on the same object accepts input (true without one).
    bool IsInteractable() const;
    void OnEnable() override;
    void OnDisable() override;
    void Refresh();
    // What a click does: flips the saved value when the control is interactable.
    void Toggle();
    void OnPointerClick(const Platform::PointerEventData& e) override;

  private:
    Platform::Subscription _subscription;
};

// A label filled from a format with numbered placeholders "{0}", "{1}", ...
class TextFormatView : public Platform::Component {
    TM_COMPONENT(TextFormatView)
  public:
    std::string format = "{0}";
    Platform::Ref<Platform::Text> textView;

    // Replaces "{i}" by inputs[i] for i in order on the growing text, so a placeholder brought in
    // by an earlier input is filled too; placeholders without an input stay.
    std::string SetString(const std::vector<std::string>& inputs);
    std::string SetAString(const std::string& input) { return SetString({input}); }
};

struct Padding {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// Sizes the fill rectangle inside the outer one, inset by the padding, growing from the left.
class UIProgressBar : public Platform::Component {
    TM_COMPONENT(UIProgressBar)
  public:
    Platform::Ref<Platform::RectTransform> outer;
    Platform::Ref<Platform::RectTransform> inner;
    Padding padding;
    // The least width, in canvas units, that any fraction above 0 fills: a rounded fill narrower
    // than its own height reads as gone while there is still some left.
    float minFill = 0;
    float currentPercent = 0;
    bool inited = false;

    float MaxWidth() const;
    void Init();
    // The fraction is clamped to 0..1 when drawn.
    void SetPercent(float percent);
    void UpdateView();
};

}  // namespace Ui
