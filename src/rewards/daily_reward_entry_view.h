#pragma once
// The daily reward's entry on the game screen, with its red dot.
#include <cstdint>

#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "rewards/daily_reward.h"

namespace Ui::PopupDailyReward {

// The daily reward's entry on the game screen: its red dot shows while today's reward waits.
// It follows the clock, so a day that turns while the game runs lights it (and starts a streak
// the missed day broke again) without a restart. It looks again when the streak is written, the
// level moves or midnight comes, and at no other time.
class DailyRewardEntryView : public Platform::Component {
    TM_COMPONENT(DailyRewardEntryView)
  public:
    Platform::Ref<Platform::GameObject> redDot;
    Platform::Ref<Rewards::DailyRewardManager> manager;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    std::int32_t requireLevelIndex = 1;

    void OnEnable() override;
    void OnDisable() override;
    void UpdateView();

  private:
    Platform::Task IeWatch();
    std::int64_t _day = 0;
    Platform::Subscription _levelChanged;
};

}  // namespace Ui::PopupDailyReward
