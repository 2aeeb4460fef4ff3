#pragma once
// One booster button (shuffle, undo or auto-pick): spends a saved use of the booster, or, with
// none left, offers a rewarded advertisement that applies the booster and refills the uses.
#include <cstdint>

#include "persistence/number_store.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "services/ads_manager.h"

namespace GameComponents {

class ButtonHelp : public Platform::Component {
    TM_COMPONENT(ButtonHelp)
  public:
    // Uses a watched advertisement leaves after applying the booster once.
    static constexpr std::int32_t kUsesAfterReward = 3;

    Platform::InterfaceObject<DataManager::INumberStore> numberStore;
    Platform::InterfaceObject<AdsManager::IAdsManager> adsManager;
    Platform::EventSlot<> useBuff;
    Platform::EventSlot<> rewardNotReady;

    void OnClick();
};

}  // namespace GameComponents
