#pragma once
// Opens the daily reward by itself once per run.
#include <cstdint>
#include <functional>

#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "rewards/daily_reward.h"

namespace GameComponents {
class ILevelView;
}

namespace Ui::PopupDailyReward {

// Opens the daily reward by itself once per run, a second after the first level board at or
// after requireLevelIndex, when today's reward is still waiting.
class AutoShowDailyReward : public Platform::Component {
    TM_COMPONENT(AutoShowDailyReward)
  public:
    Platform::InterfaceObject<Rewards::IDailyRewardManager> data;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndexStore;
    std::int32_t requireLevelIndex = 1;
    Platform::EventSlot<> action;
    // While this says a popup must be answered first, the opening waits (a reward on screen
    // would otherwise lose its callbacks to the daily one).
    std::function<bool()> screenBusy;

    // Off: boards open nothing by themselves (tests of other parts of the game that play levels
    // without a popup in the way). On unless switched off.
    static void SetAutoShowEnabled(bool on) { s_enabled = on; }
    static bool AutoShowEnabled() { return s_enabled; }

    void OnBoardGenerate(GameComponents::ILevelView* boardView);
    void CheckAndShow();
    bool CheckedToday() const { return _checkedToday; }
    // A showing has been asked for and not yet decided.
    bool Pending() const { return _pending; }

  private:
    Platform::Task IeShow(float delay);
    bool _checkedToday = false;
    bool _pending = false;
    static inline bool s_enabled = true;
};

}  // namespace Ui::PopupDailyReward
