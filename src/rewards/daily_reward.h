#pragma once
// The daily reward: a login streak kept by day index. Each calendar day the player may collect
// the reward of today's streak day; a whole day missed starts the streak again at day 1, and past
// the end of the list the last reward repeats. The popup (popup_daily_reward.h) shows a window
// of streak days around today and pays through the double-reward gift.
#include <cstdint>
#include <vector>

#include "persistence/data_storage.h"
#include "platform/datetime.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "rewards/daily_reward_data.h"

namespace Rewards {

class IDailyRewardManager {
  public:
    virtual ~IDailyRewardManager() = default;
    virtual bool CheckReceived(int streakIndex) = 0;
    virtual IDailyRewardData* GetReward(int streakIndex) = 0;
    virtual int CurrentStreakIndex() = 0;
    virtual void SetReceivedToDay() = 0;
    // Restarts a streak a missed day broke; called before the streak is read.
    virtual void Setup() = 0;
    virtual bool StreakRestartedToday() = 0;
    // Collects the reward of that streak day when it is today's and still waits, by the streak as
    // it is now (a day may have turned since it was shown): true, with the reward (null only for
    // an empty list), and today is marked collected. False for any other day, or a second time.
    virtual bool Collect(int streakIndex, IDailyRewardData*& reward) = 0;
};

class DailyRewardManager : public Platform::DataAsset, public IDailyRewardManager {
  public:
    static constexpr const char* kBegin = "BeginDateIndexGotReward";
    static constexpr const char* kLast = "LastDateIndexGotReward";
    // The day a streak that had been collected before was found broken and began again.
    static constexpr const char* kRestarted = "StreakRestartedDateIndex";

    Platform::InterfaceObject<DataManager::IDataStorage> dataStore;
    std::vector<Platform::Ref<DailyRewardData>> listData;
    // Raised at every write of the streak (a collect, a restart), for what waits for it to move.
    Platform::Signal changed;

    // Restarts a broken streak (a whole day missed, or nothing ever collected) at today.
    void Setup() override;
    int StreakCount();
    int CurrentStreakIndex() override;
    bool CheckReceived(int streakIndex) override;
    // The entry for that streak day; the last one past the end. Null only for an empty list.
    IDailyRewardData* GetReward(int streakIndex) override;
    void SetReceivedToDay() override;
    // Today's streak day is the first of a streak that began again today after a missed day
    // (not the very first streak), and today's reward still waits: the player is told.
    bool StreakRestartedToday() override;
    bool Collect(int streakIndex, IDailyRewardData*& reward) override;
    // The first streak day of a window of itemCount days around today.
    static int FirstDayShown(int today, int itemCount);
    // Today's reward waits to be collected (read without the diagnostic line of CheckReceived).
    bool RewardWaiting();

    std::int32_t BeginDateIndexGotReward() const;
    void SetBeginDateIndexGotReward(std::int32_t v);
    std::int32_t LastDateIndexGotReward() const;
    void SetLastDateIndexGotReward(std::int32_t v);
    static std::int32_t GetDateIndexFromBeginTime(Platform::DateTime date);

  private:
    std::int32_t Read(const char* key) const;
    void Write(const char* key, std::int32_t v);
};

}  // namespace Rewards
