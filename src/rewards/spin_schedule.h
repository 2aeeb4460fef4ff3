#pragma once
// What limits the lucky wheel: a time bank of spins earned by waiting, and a saved count of free
// spins topped up to one once a calendar day. The bank is one saved instant; every count, wait and
// progress is worked out from it and the local clock when asked, so nothing ticks in the
// background and a clock that moves is simply seen on the next read.
#include <cstdint>
#include <string>

#include "persistence/data_storage.h"
#include "persistence/saved_data_object.h"
#include "platform/datetime.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "platform/ui.h"
#include "services/ads_manager.h"

namespace Rewards {

// Whole days from 1 January of year 1 to the local date of `date`.
std::int64_t DayIndex(Platform::DateTime date);
// Today's day index by the game's clock.
std::int64_t TodayIndex();

// The wait shown to the player: "mm:ss" under an hour, "hh:mm:ss" from one hour on (hours keep
// counting past a day). Nothing below zero is ever shown: a negative wait reads "00:00".
std::string FormatWait(Platform::TimeSpan wait);

// A saved day index under key that stays within day 0 … tomorrow; anything else is damage of the
// key and reads 0 (never counted).
std::int32_t SavedDayIndex(DataManager::IDataStorage& store, const std::string& key);

class SpinTimeDataStore : public Platform::DataAsset {
  public:
    Platform::InterfaceObject<DataManager::IDataStorage> sourceData;
    std::string dataKey;
    float waitSeconds = 3600;
    std::int32_t buffSpinCount = 3;

    // The must-wait status flipped.
    Platform::Event<> OnWaitStatusChanged;
    // The wait moved on (every status update while waiting).
    Platform::Event<> OnWaitTimeChanged;
    // The bank may have changed.
    Platform::Event<> OnAvailableSpinCountChanged;
    // Raised whenever the saved instant is written (a spin used or given), for tasks that wait
    // for the next change instead of looking every so often.
    Platform::Signal bankChanged;

    std::string Key() const { return dataKey + "TimeToAccessSpin"; }
    // The saved instant from which the bank is worked out; a first read stores a full bank.
    Platform::DateTime TimeToAccessSpin() const;
    void SetTimeToAccessSpin(Platform::DateTime value);

    bool MustWait() const;
    Platform::TimeSpan TimeWaitRemain() const;
    std::int32_t AvailableSpinCount() const;
    // Until the next spin is banked; minus one second when the bank is full.
    Platform::TimeSpan TimeRemainToNextSpinCard() const;
    // 0..1 towards the next spin; 1 when the bank is full.
    float PercentToLevelUpSpinCount() const;
    // The instant at which the count (and so the wait) next changes with no one acting: when the
    // next spin is banked; DateTime::MaxValue while the bank is full.
    Platform::DateTime NextChange() const;

    // Takes one spin from the bank (an over-full bank is first cut back to the cap).
    void OnUsedSpin();
    // Adds count spins; reads never show more than the cap.
    void AddMoreSpinCount(int count);
    // Raises the events for a status that was oldStatus before.
    void UpdateWaitStatus(bool oldStatus);

  private:
    // waitSeconds × n, multiplied in 32-bit float as the bank has always been counted.
    Platform::TimeSpan Waits(float n) const;
};

// Pumps the bank's events while it is active, so views follow the clock: whenever the bank is
// written and when its next spin is banked, and at no other time.
class SpinTimeDataStoreHelper : public Platform::Component {
    TM_COMPONENT(SpinTimeDataStoreHelper)
  public:
    Platform::Ref<SpinTimeDataStore> target;
    void OnEnable() override;

  private:
    Platform::Task IeUpdate();
};

// Once a calendar day, a free-spin count of exactly zero becomes one (checked when it becomes
// active, and when asked). A day that still held free spins is used up without a top-up.
class AutoIncreaseSpinCountInDay : public Platform::Component {
    TM_COMPONENT(AutoIncreaseSpinCountInDay)
  public:
    static constexpr const char* kLastDateIndexAdded = "LastDateIndexAdded";

    Platform::InterfaceObject<DataManager::IDataStorage> dataStore;
    Platform::Ref<DataManager::SavedDataIntObject> spinCount;

    std::int64_t CurrentDataIndex() const { return TodayIndex(); }
    std::int32_t LastDateIndexAdded() const;
    void SetLastDateIndexAdded(std::int32_t index);

    void OnEnable() override { Check(); }
    // The top-up rule; true when it raised the count.
    bool Check();
};

}  // namespace Rewards
