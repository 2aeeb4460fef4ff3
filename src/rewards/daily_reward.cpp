/*
 * Keeps a login streak as two saved day indexes, the first and the last day collected, and derives
 * the rest from them and the clock. Setup must run before the streak is read, since it moves both
 * indexes when a day was missed; Collect does so itself.
 */
#include "rewards/daily_reward.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/log.h"
#include "rewards/spin_schedule.h"

namespace Rewards {

std::int32_t DailyRewardManager::GetDateIndexFromBeginTime(Platform::DateTime date) {
    return static_cast<std::int32_t>(DayIndex(date));
}

std::int32_t DailyRewardManager::Read(const char* key) const {
    DataManager::IDataStorage* store = dataStore.Value();
    return store ? SavedDayIndex(*store, key) : 0;
}
void DailyRewardManager::Write(const char* key, std::int32_t v) {
    if (DataManager::IDataStorage* store = dataStore.Value()) store->SetData(key, v);
    // Raised after the store is written, so a listener that reads the streak sees the new value.
    changed.Raise();
}
std::int32_t DailyRewardManager::BeginDateIndexGotReward() const {
    return Read(kBegin);
}
void DailyRewardManager::SetBeginDateIndexGotReward(std::int32_t v) {
    Write(kBegin, v);
}
std::int32_t DailyRewardManager::LastDateIndexGotReward() const {
    return Read(kLast);
}
void DailyRewardManager::SetLastDateIndexGotReward(std::int32_t v) {
    Write(kLast, v);
}

void DailyRewardManager::Setup() {
    const std::int32_t today = GetDateIndexFromBeginTime(Platform::Clock::Now());
    const std::int64_t gap = static_cast<std::int64_t>(today) - LastDateIndexGotReward();
    // A gap of 1 means yesterday was collected, 0 means today was; a clock set back gives a
    // negative gap and also leaves the streak alone.
    if (gap < 2) return;
    // Nothing ever collected is a first streak, not a broken one.
    if (LastDateIndexGotReward() > 0) Write(kRestarted, today);
    SetBeginDateIndexGotReward(today);
    // Last is put one day before begin so that the count is zero: on day 102, begin 102 and last
    // 101 give 0 collected, and today's index 0 waits.
    SetLastDateIndexGotReward(today - 1);
}

bool DailyRewardManager::RewardWaiting() {
    return CurrentStreakIndex() >= StreakCount();
}

bool DailyRewardManager::StreakRestartedToday() {
    const std::int32_t today = GetDateIndexFromBeginTime(Platform::Clock::Now());
    return Read(kRestarted) == today && BeginDateIndexGotReward() == today && RewardWaiting();
}

int DailyRewardManager::StreakCount() {
    // Both ends count: begin 100 and last 102 make 3, so indexes 0 to 2 are received.
    return LastDateIndexGotReward() - BeginDateIndexGotReward() + 1;
}

int DailyRewardManager::CurrentStreakIndex() {
    return GetDateIndexFromBeginTime(Platform::Clock::Now()) - BeginDateIndexGotReward();
}

bool DailyRewardManager::CheckReceived(int streakIndex) {
    const int count = StreakCount();
    Platform::Log::Info("Checking : {0}; ReceiveStreakCount:{1}", streakIndex, count);
    return streakIndex < count;
}

IDailyRewardData* DailyRewardManager::GetReward(int streakIndex) {
    if (listData.empty()) {
        Platform::Log::Error("Daily reward list is empty");
        return nullptr;
    }
    const int last = static_cast<int>(listData.size()) - 1;
    return listData[static_cast<std::size_t>(std::clamp(streakIndex, 0, last))].Get();
}

bool DailyRewardManager::Collect(int streakIndex, IDailyRewardData*& reward) {
    reward = nullptr;
    // Must come before the index is read. A tile shown as index 3 before midnight no longer
    // matches once today is index 4, and is refused.
    Setup();
    const int today = CurrentStreakIndex();
    if (streakIndex != today || CheckReceived(today)) return false;
    reward = GetReward(today);
    SetReceivedToDay();
    return true;
}

int DailyRewardManager::FirstDayShown(int today, int itemCount) {
    const int half = static_cast<int>(std::nearbyint(static_cast<double>(itemCount) * 0.5));
    // Halves round to the even number in the default rounding mode: 5 items give 2, 7 give 4. With
    // 7 items and today 10 the window starts at 6.
    return std::max(0, today - half);
}

void DailyRewardManager::SetReceivedToDay() {
    SetLastDateIndexGotReward(GetDateIndexFromBeginTime(Platform::Clock::Now()));
    if (BeginDateIndexGotReward() == 0) SetBeginDateIndexGotReward(LastDateIndexGotReward());
}

}  // namespace Rewards
