#include "rewards/spin_schedule.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "platform/clock.h"
#include "platform/log.h"
#include "rewards/spin_account.h"

namespace Rewards {

using Platform::DateTime;
using Platform::TimeSpan;

std::int64_t DayIndex(DateTime date) {
    return date.DayIndex();
}

std::int64_t TodayIndex() {
    return DayIndex(Platform::Clock::Now());
}

// Fractions of a second are cut off, so 0.9 s already reads 00:00. 3599 s gives 59:59 and 90061 s
// gives 25:01:01.
std::string FormatWait(TimeSpan wait) {
    if (wait < TimeSpan::Zero()) wait = TimeSpan::Zero();
    const std::int64_t totalSeconds = wait.Ticks() / TimeSpan::TicksPerSecond;
    const std::int64_t hours = totalSeconds / 3600;
    const int minutes = static_cast<int>((totalSeconds / 60) % 60);
    const int seconds = static_cast<int>(totalSeconds % 60);
    // Under an hour the short form; an hour or more must not read as a few minutes.
    if (hours == 0) return fmt::format("{:02}:{:02}", minutes, seconds);
    return fmt::format("{:02}:{:02}:{:02}", hours, minutes, seconds);
}

// --- SpinTimeDataStore -------------------------------------------------------------------

TimeSpan SpinTimeDataStore::Waits(float n) const {
    const float seconds = waitSeconds * n;
    return TimeSpan::FromSeconds(static_cast<double>(seconds));
}

DateTime SpinTimeDataStore::TimeToAccessSpin() const {
    const DateTime now = Platform::Clock::Now();
    const DateTime fullBank = now - Waits(static_cast<float>(buffSpinCount));
    DataManager::IDataStorage* store = sourceData.Value();
    if (!store) return fullBank;
    // No play ever sets the bank further ahead than one empty bank's wait. An instant beyond that
    // and a day (a run with the clock years ahead, a crafted save) would lock the wheel for as long;
    // it is damage, and the bank starts full.
    const DateTime latest =
        now + Waits(static_cast<float>(std::max(buffSpinCount, 1))) + TimeSpan::FromDays(1);
    return store->GetCheckedData<DateTime>(
        Key(), fullBank, [&](DateTime t) -> std::optional<DataManager::Repair<DateTime>> {
            if (t <= latest) return std::nullopt;
            return DataManager::Repair<DateTime>{
                "is " + t.ToIsoString() + ", further ahead than any wait for a spin", fullBank};
        });
}

void SpinTimeDataStore::SetTimeToAccessSpin(DateTime value) {
    if (DataManager::IDataStorage* store = sourceData.Value()) store->SetData(Key(), value);
    bankChanged.Raise();
    OnAvailableSpinCountChanged.Invoke();
}

bool SpinTimeDataStore::MustWait() const {
    return TimeToAccessSpin() > Platform::Clock::Now();
}

TimeSpan SpinTimeDataStore::TimeWaitRemain() const {
    return TimeToAccessSpin() - Platform::Clock::Now();
}

// Rounds up, so the first spin is there as soon as the instant has passed: at 3600 s per spin, 1 s
// gives 1, 3600 s still gives 1 and 3601 s gives 2.
std::int32_t SpinTimeDataStore::AvailableSpinCount() const {
    const TimeSpan d = Platform::Clock::Now() - TimeToAccessSpin();
    if (d < TimeSpan::Zero()) return 0;
    const float seconds = static_cast<float>(d.TotalSeconds());
    // A waitSeconds of zero makes this infinite or NaN; the negated comparison below sends both to
    // the cap.
    const float n = std::ceil(seconds / waitSeconds);
    // Far in the future the float is huge; the cap is what counts.
    if (!(n < static_cast<float>(buffSpinCount))) return std::max(buffSpinCount, 0);
    // Converted only after the cap test, because a float outside the integer range has no defined
    // conversion.
    return std::clamp(static_cast<std::int32_t>(n), 0, buffSpinCount);
}

// With n spins banked, the next comes n waits after the instant: 1000 s past it one spin is banked
// and 3600 - 1000 = 2600 s remain. While the instant is still ahead n is 0, which leaves the time
// until the instant itself.
TimeSpan SpinTimeDataStore::TimeRemainToNextSpinCard() const {
    const std::int32_t n = AvailableSpinCount();
    if (n >= buffSpinCount) return TimeSpan::FromSeconds(-1);
    return (TimeToAccessSpin() + Waits(static_cast<float>(n))) - Platform::Clock::Now();
}

float SpinTimeDataStore::PercentToLevelUpSpinCount() const {
    if (AvailableSpinCount() >= buffSpinCount) return 1;
    TimeSpan d = Platform::Clock::Now() - TimeToAccessSpin();
    if (d < TimeSpan::Zero()) d = d.Duration();
    const double s = d.TotalSeconds();
    // k counts the whole waits gone by and the rest is the progress: 4500 s at 3600 s per spin
    // gives k = 1 and 900 / 3600 = 0.25.
    const double k = std::floor(s / waitSeconds);
    return static_cast<float>((s - waitSeconds * k) / waitSeconds);
}

DateTime SpinTimeDataStore::NextChange() const {
    const std::int32_t n = AvailableSpinCount();
    if (n >= buffSpinCount) return DateTime::MaxValue();
    // The count is a ceiling: it moves on the tick after the wait ends, not at its last tick.
    return (TimeToAccessSpin() + Waits(static_cast<float>(n))).AddTicks(1);
}

// Takes the later of the saved instant and that of a barely full bank, then moves it on by one
// wait. With the defaults, 10800 s past is cut to 7201 s and ends at 3601 s, which counts as 2;
// without the extra second it would be 3600 s and count as 1. An instant 1000 s past ends 2600 s
// ahead, so the player must wait. Test MustWait before calling: a use while waiting lengthens the
// wait.
void SpinTimeDataStore::OnUsedSpin() {
    // One second of margin: a spin taken from a full bank leaves exactly the cap minus one.
    DateTime u =
        Platform::Clock::Now() -
        TimeSpan::FromSeconds(static_cast<double>(1 + waitSeconds * static_cast<float>(buffSpinCount - 1)));
    const DateTime t = TimeToAccessSpin();
    if (!(t < u)) u = t;
    SetTimeToAccessSpin(u + Waits(1));
}

// With the instant 2600 s ahead, one more spin puts it 1000 s in the past, so a spin is banked at
// once. A surplus over the cap lasts in the saved instant only until OnUsedSpin cuts it.
void SpinTimeDataStore::AddMoreSpinCount(int count) {
    SetTimeToAccessSpin(TimeToAccessSpin() - Waits(static_cast<float>(count)));
}

void SpinTimeDataStore::UpdateWaitStatus(bool oldStatus) {
    const bool waiting = MustWait();
    if (oldStatus != waiting) OnWaitStatusChanged.Invoke();
    if (waiting) OnWaitTimeChanged.Invoke();
    OnAvailableSpinCountChanged.Invoke();
}

// --- SpinTimeDataStoreHelper ------------------------------------------------------------

void SpinTimeDataStoreHelper::OnEnable() {
    StartCoroutine(IeUpdate());
}

Platform::Task SpinTimeDataStoreHelper::IeUpdate() {
    bool old = target ? !target->MustWait() : false;
    for (;;) {
        SpinTimeDataStore* store = target.Get();
        if (!store) co_return;
        store->UpdateWaitStatus(old);
        old = store->MustWait();
        // Nothing in the bank changes between a write and the next spin banked: a resting
        // window sleeps until one of them.
        co_await Platform::WaitFor(store->bankChanged, store->NextChange());
    }
}

// --- AutoIncreaseSpinCountInDay -------------------------------------------------------------

std::int32_t SavedDayIndex(DataManager::IDataStorage& store, const std::string& key) {
    // The day only ever moves to today; a day after tomorrow is a clock that was ahead or a crafted
    // save, and would hold back what it counts for as many days. It reads as never counted.
    const auto tomorrow = static_cast<std::int32_t>(std::min<std::int64_t>(TodayIndex() + 1, INT32_MAX));
    return store.GetCheckedData<std::int32_t>(key, 0, [&](std::int32_t day) {
        auto repair = DataManager::OutsideRange<std::int32_t>(day, 0, tomorrow);
        if (repair) repair->replacement = 0;
        return repair;
    });
}

std::int32_t AutoIncreaseSpinCountInDay::LastDateIndexAdded() const {
    DataManager::IDataStorage* store = dataStore.Value();
    return store ? SavedDayIndex(*store, kLastDateIndexAdded) : 0;
}

void AutoIncreaseSpinCountInDay::SetLastDateIndexAdded(std::int32_t index) {
    if (DataManager::IDataStorage* store = dataStore.Value()) store->SetData(kLastDateIndexAdded, index);
}

bool AutoIncreaseSpinCountInDay::Check() {
    const std::int64_t today = CurrentDataIndex();
    if (LastDateIndexAdded() >= today) return false;
    SetLastDateIndexAdded(static_cast<std::int32_t>(today));
    return SpinAccount(spinCount.Get(), nullptr).TopUpForTheDay();
}

}  // namespace Rewards
