/*
 * Keeps a history of play sessions and turns it into daily reminders. Awake opens the current
 * session and fills an empty history; a pause stores that session and then runs ScheduleNotice,
 * which reads the history back, condenses and ranks it, and hands the chosen times to the
 * notification manager. The session has to be stored first, or the ranking would miss it. The
 * condensing, ranking and choosing steps work on their arguments alone, without the store or the
 * clock.
 */
#include "services/notification_schedule.h"

#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/wiring.h"

namespace Packs::NotificationManager {

using Platform::DateTime;
using Platform::Log;
using Platform::TimeSpan;

namespace {

// Plain distance within one day: 23:50 and 00:10 are 1420 minutes apart here, not 20. Merging and
// spacing both measure with it.
double MinutesApart(TimeSpan a, TimeSpan b) {
    return std::abs((a - b).TotalMinutes());
}

}  // namespace

void NotificationDailySchedule::Awake() {
    const DateTime now = Platform::Clock::Now();
    _currentData = SessionData(now, TimeSpan::Zero());
    auto sessions = Sessions();
    if (!sessions->Empty()) return;
    // Two 3-minute sessions at 12:30 and 20:30 give the ranking something to pick at first. They
    // lie 480 minutes apart, beyond the merge limit of 60 and the default spacing of 120, so both
    // can become reminders.
    const DateTime midnight = now - now.TimeOfDay();
    AddData(SessionData(midnight + TimeSpan::FromHours(12.5), TimeSpan::FromMinutes(3)));
    AddData(SessionData(midnight + TimeSpan::FromHours(20.5), TimeSpan::FromMinutes(3)));
}

DataManager::SessionListPtr NotificationDailySchedule::Sessions() {
    DataManager::IDataStorage* store = dataStore.Value();
    if (!store) {
        // One list for the whole run, so that sessions added without a store are found again at
        // the next call.
        static DataManager::SessionListPtr none;
        if (!none) none = std::make_shared<DataManager::SessionList>();
        Platform::MissingReference(this, "dataStore", Platform::LogLevel::Error);
        return none;
    }
    auto list = store->GetData<DataManager::SessionListPtr>(kSessionsKey,
                                                            std::make_shared<DataManager::SessionList>());
    return list ? list : std::make_shared<DataManager::SessionList>();
}

// The start time identifies a session: a stored entry that starts less than 10 seconds away is
// replaced, so a run written at several pauses stays one entry, with the larger length. The clone
// keeps later changes to _currentData out of the list.
void NotificationDailySchedule::AddData(const SessionData& data) {
    auto sessions = Sessions();
    auto clone = data.Clone();
    for (std::int32_t i = 0; i < sessions->Count(); ++i) {
        const auto& stored = sessions->At(i);
        if (!stored) continue;
        if (std::abs((stored->time - clone->time).TotalSeconds()) < 10.0) {
            clone->length = std::max(clone->length, stored->length);
            sessions->Set(i, clone);
            Log::Info("NT Replace Data: {0}=>{1}", clone->time.ToString(), clone->length.ToString());
            return;
        }
    }
    sessions->Add(clone);
    Log::Info("NT Add Data: {0}=>{1}", clone->time.ToString(), clone->length.ToString());
}

void NotificationDailySchedule::AddSessionData() {
    if (!_currentData) return;
    // Worked out anew from the start rather than added up, so repeated calls don't count time
    // twice.
    _currentData->length = Platform::Clock::Now() - _currentData->time;
    AddData(*_currentData);
}

void NotificationDailySchedule::OnApplicationPause(bool paused) {
    if (!paused) {
        _scheduledThisPause = false;
        return;
    }
    // Further pause reports before a resume do nothing; the resume clears the flag.
    if (_scheduledThisPause) return;
    _scheduledThisPause = true;
    AddSessionData();
    ScheduleNotice();
}

std::vector<NotificationDailySchedule::SessionData> NotificationDailySchedule::SimplerData(
    const std::vector<SessionData>& source, int combineMinutes) {
    std::vector<SessionData> list = source;
    std::stable_sort(list.begin(), list.end(), [](const SessionData& a, const SessionData& b) {
        return a.time.TimeOfDay() < b.time.TimeOfDay();
    });
    // Each merge restarts the scan, because the new entry may now be close to a neighbour. With a
    // limit of 60, 12:00 (10 min), 12:40 (20 min) and 13:30 (5 min) become 12:40 (30 min) and
    // 13:30, then 12:40 (35 min). A merge shortens the list by one, so the loop ends.
    for (;;) {
        bool merged = false;
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            const SessionData& a = list[i];
            const SessionData& b = list[i + 1];
            if (MinutesApart(a.time.TimeOfDay(), b.time.TimeOfDay()) < combineMinutes) {
                // On equal lengths the later start is taken. Either start keeps the list sorted,
                // so it isn't sorted again.
                const DateTime start = a.length > b.length ? a.time : b.time;
                list[i] = SessionData(start, a.length + b.length);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                merged = true;
                break;
            }
        }
        if (!merged) return list;
    }
}

std::vector<NotificationDailySchedule::TopTime> NotificationDailySchedule::RankTimes(
    const std::vector<SessionData>& condensed) {
    std::vector<SessionData> byLength = condensed;
    std::stable_sort(byLength.begin(), byLength.end(), [](const SessionData& a, const SessionData& b) {
        // Lengths are compared in whole seconds: 180.2 and 180.9 count as equal and keep their
        // input order.
        return static_cast<long long>(a.length.TotalSeconds()) >
               static_cast<long long>(b.length.TotalSeconds());
    });
    std::vector<TopTime> out;
    for (const auto& s : byLength) out.emplace_back(s.time.TimeOfDay(), s.length);
    return out;
}

std::vector<NotificationDailySchedule::SessionData> NotificationDailySchedule::GetCombinedSessions() {
    std::vector<SessionData> all;
    auto sessions = Sessions();
    for (const auto& s : *sessions)
        if (s) all.push_back(*s);
    return SimplerData(all, kCombineMinutes);
}

std::vector<NotificationDailySchedule::TopTime> NotificationDailySchedule::GetTopTimeOfDay() {
    return RankTimes(GetCombinedSessions());
}

// For example, 20:00, 21:00 and 12:30 in ranking order, with a count of 2 and 120 minutes, give
// 20:00 and 12:30, as 21:00 is only 60 minutes from the first. A distance of exactly 120 is
// accepted.
std::vector<TimeSpan> NotificationDailySchedule::ChooseTimes(const std::vector<TopTime>& ranked, int count,
                                                             int differentMinutes) {
    std::vector<TimeSpan> chosen;
    for (const TopTime& top : ranked) {
        if (static_cast<int>(chosen.size()) >= count) break;
        const TimeSpan timeOfDay = top.first;
        const bool farEnough = std::all_of(chosen.begin(), chosen.end(), [&](TimeSpan c) {
            return MinutesApart(c, timeOfDay) >= differentMinutes;
        });
        if (farEnough) chosen.push_back(timeOfDay);
    }
    return chosen;
}

DateTime NotificationDailySchedule::NextFireTime(TimeSpan timeOfDay, DateTime now) {
    const DateTime midnight = now - now.TimeOfDay();
    DateTime when = midnight + timeOfDay;
    // This also moves times already past. At 12:00, 12:30 goes to tomorrow while 13:00 stays
    // today.
    if (when < now + TimeSpan::FromHours(1)) when = when + TimeSpan::FromHours(24);
    return when;
}

void NotificationDailySchedule::ScheduleNotice() {
    auto sessions = Sessions();
    for (const auto& s : *sessions)
        if (s) Log::Info("Session: {0}=>{1}", s->time.ToString(), s->length.TotalMinutes());
    const auto ranked = GetTopTimeOfDay();
    for (const auto& [timeOfDay, length] : ranked)
        Log::Info("Top: {0}=>{1}", timeOfDay.ToString(), length.ToString());
    // Zero or less turns reminders off quietly, whereas a missing reference below is reported as
    // an error.
    if (noticePerDay <= 0) return;
    if (!notificationSetting) {
        Platform::MissingReference(this, "notificationSetting", Platform::LogLevel::Error);
        return;
    }
    INotificationManager* manager = notificationManager.Value();
    if (!manager) {
        Platform::MissingReference(this, "notificationManager", Platform::LogLevel::Error);
        return;
    }
    const DateTime now = Platform::Clock::Now();
    const auto chosen = ChooseTimes(ranked, noticePerDay, differentMin);
    for (std::size_t slot = 0; slot < chosen.size(); ++slot) {
        const DateTime when = NextFireTime(chosen[slot], now);
        Log::Info("Start Schedule: {0}", when.ToString());
        // One id per chosen time: under a single id the desktop would keep only the last one.
        const SlotNotificationSetting setting(*notificationSetting,
                                              notificationSetting->PushId() + static_cast<int>(slot));
        manager->ScheduleNotification(setting, when, TimeSpan::FromHours(24), "icon_0", "icon_0");
    }
}

}  // namespace Packs::NotificationManager
