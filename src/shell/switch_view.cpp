/*
 * Keeps two objects, one for on and one for off, in step with a saved boolean. A click just writes
 * the negated value; the views change when the saved object reports the new value through the
 * subscription, which lasts from OnEnable to OnDisable.
 */
#include "shell/switch_view.h"

#include "platform/ui.h"
#include "platform/wiring.h"

namespace Ui {

bool SwitchView::IsInteractable() const {
    auto* control = gameObject() ? gameObject()->GetComponent<Platform::Selectable>() : nullptr;
    return !control || control->IsInteractable();
}

void SwitchView::OnEnable() {
    DataManager::SavedDataBoolObject* saved = boolObject.Get();
    _subscription = saved ? saved->OnDataChanged.SubscribeScoped(this, [this](bool) { Refresh(); })
                          : Platform::Subscription();
    // The value may have changed while this component was disabled and not subscribed, so the
    // views are brought up to date.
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
    saved->SetValue(!saved->Value());
}

void SwitchView::OnPointerClick(const Platform::PointerEventData&) {
    Toggle();
}

}  // namespace Ui
