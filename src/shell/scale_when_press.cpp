/*
 * Shows a press by running a zoom on the object and puts the stored scale back on release.
 * OnPointerDown and OnPointerUp share _defaultScale.
 */
#include "shell/scale_when_press.h"

#include "shell/zoom_animation.h"

namespace Ui {

Platform::Selectable* ScaleWhenPress::Target() const {
    return gameObject() ? gameObject()->GetComponent<Platform::Selectable>() : nullptr;
}

void ScaleWhenPress::OnPointerDown(const Platform::PointerEventData&) {
    Platform::Selectable* target = Target();
    // A disabled control gives no press feedback.
    if (!target || !target->IsInteractable()) return;
    StopAllCoroutines();
    StartCoroutine(IeZoom(gameObject(), curve, _defaultScale));
}

void ScaleWhenPress::OnPointerUp(const Platform::PointerEventData&) {
    // The zoom must stop first, or its next step would overwrite the restored scale.
    StopAllCoroutines();
    if (_defaultScale) gameObject()->SetLocalScale(*_defaultScale);
}

}  // namespace Ui
