#pragma once
// An on/off control bound to a saved boolean.
#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace Ui {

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

}  // namespace Ui
