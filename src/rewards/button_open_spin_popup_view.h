#pragma once
// The spin entry on the game screen, with its red dot.
#include <cstdint>

#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "rewards/spin_schedule.h"

namespace Rewards {

// The spin entry on the game screen: its red dot shows when a free spin can be had now.
class ButtonOpenSpinPopupView : public Platform::Component {
    TM_COMPONENT(ButtonOpenSpinPopupView)
  public:
    Platform::Ref<Platform::GameObject> redDot;
    std::int32_t requireLevelIndex = 1;
    Platform::Ref<DataManager::SavedDataIntObject> spinCount;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    Platform::Ref<SpinTimeDataStore> spinTimeDataStore;

    void OnEnable() override;
    void OnDisable() override;
    void UpdateView();
    // Whether the red dot's three conditions hold.
    bool SpinOnOffer() const;

  private:
    Platform::Subscription _spinCountChanged;
    Platform::Subscription _levelChanged;
    Platform::Subscription _waitChanged;
};

}  // namespace Rewards
