#pragma once
// The wheel's spin button.
#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace Ui::PopupSpin {

// The spin button: free while free spins remain, otherwise after a rewarded advertisement.
class ButtonSpin : public Platform::Component {
    TM_COMPONENT(ButtonSpin)
  public:
    Platform::Ref<DataManager::SavedDataIntObject> spinCountData;
    Platform::Ref<Platform::GameObject> textView;
    Platform::Ref<Platform::GameObject> adsView;
    Platform::EventSlot<> spinAction;
    Platform::EventSlot<> watchRewardAndSpinAction;

    void OnEnable() override;
    void OnDisable() override { _subscription.Reset(); }
    void UpdateView();
    void OnClick();

  private:
    Platform::Subscription _subscription;
};

}  // namespace Ui::PopupSpin
