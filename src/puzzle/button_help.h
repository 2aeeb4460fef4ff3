#pragma once
// One booster button (shuffle, undo or auto-pick): spends a saved use of the booster, or, with
// none left, offers a rewarded advertisement that applies the booster and refills the uses.
#include <cstdint>
#include <functional>

#include "persistence/number_store.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "services/ads_manager.h"

namespace GameComponents {

class ButtonHelp : public Platform::Component, public Platform::IPointerClickHandler {
    TM_COMPONENT(ButtonHelp)
  public:
    // Uses a watched advertisement leaves after applying the booster once.
    static constexpr std::int32_t kUsesAfterReward = 3;

    Platform::InterfaceObject<DataManager::INumberStore> numberStore;
    Platform::InterfaceObject<AdsManager::IAdsManager> adsManager;
    Platform::EventSlot<> useBuff;
    Platform::EventSlot<> rewardNotReady;
    // Asked before a use is spent or an advertisement offered: whether the booster would act on
    // the board as it is now. Unset means it always can.
    std::function<bool()> canUseBuff;
    // Raised instead of the booster when it cannot act (wired to a message saying why).
    Platform::EventSlot<> cannotUseBuff;

    void OnClick();
    // A tap on the greyed button reaches no click handler of the button: say why it does nothing.
    void OnPointerClick(const Platform::PointerEventData& e) override;

  private:
    bool CanUseBuff() const { return !canUseBuff || canUseBuff(); }
    void RefuseCannotAct();
    // The frame of the last click that got past the can-act check.
    long long _actedFrame = -1;
};

}  // namespace GameComponents
