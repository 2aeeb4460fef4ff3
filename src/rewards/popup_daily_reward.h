#pragma once
// The daily reward popup: a window of streak days around today, paid through the double-reward gift.
#include <vector>

#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "rewards/daily_reward.h"
#include "rewards/daily_reward_item_view.h"
#include "shell/popup.h"

namespace Ui::PopupDailyReward {

class PopupDailyReward : public Popup {
    TM_COMPONENT(PopupDailyReward)
  public:
    Platform::InterfaceObject<Rewards::IDailyRewardManager> dailyRewardManager;
    // The day tiles of the window, itemCount of them, made with the popup.
    std::vector<Platform::Ref<ItemView>> items;
    Platform::Ref<Platform::GameObject> buttonReceive;
    Platform::Ref<Platform::GameObject> buttonClose;
    Platform::Ref<Platform::GameObject> message;
    // Shown while the streak has just begun again at day 1 after a missed day.
    Platform::Ref<Platform::GameObject> restartedNote;
    Platform::Ref<PopupEvent> popupEvent;
    // Today's reward was collected (the collect sound, the autoplay's count).
    Platform::EventSlot<> onCollected;

    int ItemCount() const { return static_cast<int>(items.size()); }
    void UpdateView();
    void OnClickItem(ItemView& item);
    // The collect button: today's tile, when it is still open.
    void ClickReceive();
    int Collected() const { return _collected; }

  protected:
    void OnOpen() override { UpdateView(); }

  private:
    int _collected = 0;
};

}  // namespace Ui::PopupDailyReward
