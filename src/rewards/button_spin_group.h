#pragma once
// The wheel's spin controls and the wait for the next spin.
#include <string>

#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "rewards/spin_schedule.h"

namespace Ui::PopupSpin {

// The spin controls, shown while the time bank has a spin; the wait while it has none.
class ButtonSpinGroup : public Platform::Component {
    TM_COMPONENT(ButtonSpinGroup)
  public:
    Platform::Ref<Platform::GameObject> view;
    Platform::Ref<Platform::GameObject> groupActive;
    Platform::Ref<Platform::GameObject> groupInactive;
    // The spins ready, free ones and those an advertisement pays told apart ("Free spins: 1 ·
    // with an ad: 2"): a banked spin is free only while a free spin is left to go with it.
    Platform::EventSlot<std::string> availableSpinCountString;
    Platform::Ref<Rewards::SpinTimeDataStore> spinTimeDataStore;
    Platform::Ref<DataManager::SavedDataIntObject> spinCountData;
    std::string freeFormat = "{0}";
    std::string adFormat = "+{0}";

    static std::string SpinsReadyText(int free, int withAd, const std::string& freeFormat,
                                      const std::string& adFormat);

    void OnEnable() override;
    void OnDisable() override;
    void Show();
    void Hide();
    void UpdateView();

  private:
    Platform::Subscription _status;
    Platform::Subscription _time;
    Platform::Subscription _count;
    Platform::Subscription _free;
};

}  // namespace Ui::PopupSpin
