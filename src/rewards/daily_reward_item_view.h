/*
 * Declares a tile that remembers which streak day it stands for, so a press handler given the tile
 * can read the day, its state and its reward from it. Before Setup it has no reward and no
 * handler.
 */
#pragma once
// One day in the daily reward popup's window.
#include <functional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "rewards/daily_reward_data.h"

namespace Ui::PopupDailyReward {

// One day of the window.
class ItemView : public Platform::Component {
    TM_COMPONENT(ItemView)
  public:
    // Each "{0}" in it gives way to the day's number.
    std::string dayXViewFormula = "{0}";
    Platform::Ref<Platform::Text> dayXView;
    Platform::Ref<Platform::Text> countView;
    Platform::Ref<Platform::Image> giftAvatar;
    std::vector<Platform::Ref<Platform::GameObject>> bgHighLights;
    Platform::Ref<Platform::GameObject> checkMarkImage;

    int DayIndex() const { return _dayIndex; }
    bool Received() const { return _received; }
    bool IsToday() const { return _isToday; }
    Rewards::IDailyRewardData* Data() const { return _data; }

    void Setup(int dayIndex, bool isToday, bool received, Rewards::IDailyRewardData* data,
               std::function<void(ItemView&)> onClick);
    // The tile's press handler.
    void OnClick();

  private:
    int _dayIndex = 0;
    bool _isToday = false;
    bool _received = false;
    // Held as a plain pointer and not freed here: the reward must outlive the tile's use of it.
    Rewards::IDailyRewardData* _data = nullptr;
    std::function<void(ItemView&)> _onClick;
};

}  // namespace Ui::PopupDailyReward
