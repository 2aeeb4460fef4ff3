#pragma once
// The daily reminders: every run of the game is a session (start, length) in a saved history;
// each time the game goes away the history is condensed by time of day, the busiest times are
// ranked by playing time, and up to noticePerDay daily reminders are set at those times, each
// with its own id. The next start of the game cancels them again.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "persistence/data_storage.h"
#include "persistence/store_records.h"
#include "persistence/store_value.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "services/notification_manager.h"

namespace Packs::NotificationManager {

class NotificationDailySchedule : public Platform::Component {
    TM_COMPONENT(NotificationDailySchedule)
  public:
    using SessionData = Packs::NotificationManager::SessionData;
    using TopTime = std::pair<Platform::TimeSpan, Platform::TimeSpan>;  // time of day, length
    static constexpr const char* kSessionsKey = "Sessions";
    static constexpr int kCombineMinutes = 60;

    Platform::InterfaceObject<DataManager::IDataStorage> dataStore;
    Platform::InterfaceObject<INotificationManager> notificationManager;
    Platform::Ref<CustomNotificationSetting> notificationSetting;
    int noticePerDay = 2;
    int differentMin = 120;

    void Awake() override;
    void OnApplicationPause(bool paused) override;

    // The saved history (empty, and then kept, without a store).
    DataManager::SessionListPtr Sessions();
    void AddData(const SessionData& data);
    // Writes this run's session (start to now) into the history; wired to run before every save,
    // so a run that is killed while away keeps its session.
    void AddSessionData();
    void ScheduleNotice();
    std::vector<TopTime> GetTopTimeOfDay();
    std::vector<SessionData> GetCombinedSessions();
    const std::optional<SessionData>& CurrentData() const { return _currentData; }

    // Condensing: sorted by time of day, neighbours less than combineMinutes apart merged into the
    // longer one's start with both lengths, until no such pair is left.
    static std::vector<SessionData> SimplerData(const std::vector<SessionData>& source, int combineMinutes);
    // Longest first; equal lengths keep the earlier time of day first.
    static std::vector<TopTime> RankTimes(const std::vector<SessionData>& condensed);
    // Up to count times of day, in ranking order, each at least differentMin minutes from the ones
    // before (no wrap-around at midnight).
    static std::vector<Platform::TimeSpan> ChooseTimes(const std::vector<TopTime>& ranked, int count,
                                                       int differentMinutes);
    // Today at that time of day, or tomorrow when that is less than an hour from now.
    static Platform::DateTime NextFireTime(Platform::TimeSpan timeOfDay, Platform::DateTime now);

  private:
    std::optional<SessionData> _currentData;
    bool _scheduledThisPause = false;
};

}  // namespace Packs::NotificationManager
