// The daily reminders: the session history, condensing by time of day, ranking, choosing and the
// times they are set for, with the worked cases of the design.
#include "services/notification_schedule.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "persistence/data_manager.h"
#include "persistence/data_storage.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/fakes.h"
#include "services/notification_fakes.h"
#include "support/wiring_slips.h"

namespace {

using namespace ServicesTesting;
using Packs::NotificationManager::NotificationDailySchedule;
using Platform::DateTime;
using Platform::TimeSpan;
using Session = NotificationDailySchedule::SessionData;

constexpr auto kLocal = Platform::DateTimeKind::Local;

TimeSpan At(int h, int m) {
    return TimeSpan(h, m, 0);
}
DateTime Day(int day, int h, int m) {
    return DateTime(2026, 12, day, h, m, 0, kLocal);
}
Session S(int h, int m, int minutes, int day = 20) {
    return Session(Day(day, h, m), TimeSpan::FromMinutes(minutes));
}
std::vector<std::pair<std::string, int>> Text(const std::vector<NotificationDailySchedule::TopTime>& ranked) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [t, l] : ranked)
        out.emplace_back(t.ToString().substr(0, 5), static_cast<int>(l.TotalMinutes()));
    return out;
}

TEST(NotificationCondensing, TheWorkedHistoryCondensesRanksAndChoosesAsDesigned) {
    const std::vector<Session> history = {S(12, 30, 3),     S(20, 30, 3),     S(9, 10, 25, 21),
                                          S(21, 5, 40, 21), S(9, 40, 15, 22), S(13, 0, 10, 22)};
    const auto condensed = NotificationDailySchedule::SimplerData(history, 60);
    ASSERT_EQ(condensed.size(), 3u);
    const auto ranked = NotificationDailySchedule::RankTimes(condensed);
    const std::vector<std::pair<std::string, int>> want = {{"21:05", 43}, {"09:10", 40}, {"13:00", 13}};
    EXPECT_EQ(Text(ranked), want);
    const auto chosen = NotificationDailySchedule::ChooseTimes(ranked, 2, 120);
    EXPECT_EQ(chosen, (std::vector<TimeSpan>{At(21, 5), At(9, 10)}));
    // At 15:00 the evening one is today, the morning one tomorrow.
    const DateTime now = Day(23, 15, 0);
    EXPECT_EQ(NotificationDailySchedule::NextFireTime(chosen[0], now), Day(23, 21, 5));
    EXPECT_EQ(NotificationDailySchedule::NextFireTime(chosen[1], now), Day(24, 9, 10));
}

TEST(NotificationCondensing, EdgesOfMergingRankingAndChoosing) {
    // Equal lengths merge into the second one's start; no wrap-around at midnight.
    auto merged = NotificationDailySchedule::SimplerData({S(10, 0, 5), S(10, 30, 5)}, 60);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].time.TimeOfDay(), At(10, 30));
    EXPECT_EQ(merged[0].length, TimeSpan::FromMinutes(10));
    EXPECT_EQ(NotificationDailySchedule::SimplerData({S(23, 40, 5), S(0, 10, 5)}, 60).size(), 2u);
    // 59 minutes apart merge, 60 do not.
    EXPECT_EQ(NotificationDailySchedule::SimplerData({S(8, 0, 1), S(8, 59, 1)}, 60).size(), 1u);
    EXPECT_EQ(NotificationDailySchedule::SimplerData({S(8, 0, 1), S(9, 0, 1)}, 60).size(), 2u);
    // A chain: after a merge the scan starts again from the front.
    EXPECT_EQ(NotificationDailySchedule::SimplerData({S(8, 0, 1), S(8, 50, 10), S(9, 40, 1)}, 60).size(), 1u);
    // ... and a merged entry keeps the longer one's time, which may leave the next one too far.
    EXPECT_EQ(NotificationDailySchedule::SimplerData({S(8, 0, 10), S(8, 50, 1), S(9, 40, 1)}, 60).size(), 2u);

    // Midnight neighbours may both be chosen: 1410 minutes apart without wrap-around.
    const auto ranked = NotificationDailySchedule::RankTimes({S(0, 10, 5), S(23, 40, 9)});
    EXPECT_EQ(NotificationDailySchedule::ChooseTimes(ranked, 2, 120),
              (std::vector<TimeSpan>{At(23, 40), At(0, 10)}));
    // Too close to a chosen time is skipped; none at all with a count of 0.
    const auto close = NotificationDailySchedule::RankTimes({S(9, 0, 30), S(10, 30, 20), S(15, 0, 10)});
    EXPECT_EQ(NotificationDailySchedule::ChooseTimes(close, 2, 120),
              (std::vector<TimeSpan>{At(9, 0), At(15, 0)}));
    EXPECT_TRUE(NotificationDailySchedule::ChooseTimes(close, 0, 120).empty());

    // 59 minutes ahead goes to tomorrow, 61 stays today.
    const DateTime now = Day(23, 15, 0);
    EXPECT_EQ(NotificationDailySchedule::NextFireTime(At(15, 59), now), Day(24, 15, 59));
    EXPECT_EQ(NotificationDailySchedule::NextFireTime(At(16, 1), now), Day(23, 16, 1));
}

class DailyScheduleTest : public ServicesTest {
  protected:
    NotificationDailySchedule* Make() {
        Platform::LifecycleBatch batch;  // wakes up once its fields are set, as in a built scene
        auto* s = scene().CreateObject("Reminders")->AddComponent<NotificationDailySchedule>();
        s->dataStore = store;
        s->notificationManager = manager;
        s->notificationSetting = setting;
        return s;
    }
    MemoryStore* store = Platform::Assets::Create<MemoryStore>("Store");
    RecordingNotificationManager* manager = Platform::Assets::Create<RecordingNotificationManager>("Manager");
    NM::CustomNotificationSetting* setting = MakeSetting("Daily", 1);
};

TEST_F(DailyScheduleTest, AFreshInstallSeedsTwoTimesAndTheFirstPauseSetsEachChosenTimeUnderItsOwnId) {
    Platform::Clock::Freeze(Day(23, 15, 0));
    auto* schedule = Make();
    ASSERT_EQ(schedule->Sessions()->Count(), 2);
    Platform::Clock::Freeze(Day(23, 15, 5));
    schedule->OnApplicationPause(true);

    EXPECT_EQ(Text(schedule->GetTopTimeOfDay()),
              (std::vector<std::pair<std::string, int>>{{"15:00", 5}, {"12:30", 3}, {"20:30", 3}}));
    ASSERT_EQ(manager->scheduled.size(), 2u);
    EXPECT_EQ(manager->scheduled[0].time, Day(24, 15, 0));
    EXPECT_EQ(manager->scheduled[1].time, Day(24, 12, 30));
    for (const auto& call : manager->scheduled) EXPECT_EQ(call.repeat, TimeSpan::FromHours(24));
    // One id per chosen time: a desktop that replaces by id keeps both.
    EXPECT_EQ(manager->scheduled[0].id, 1);
    EXPECT_EQ(manager->scheduled[1].id, 2);
    EXPECT_TRUE(logs.Contains("Start Schedule: 12/24/2026 15:00:00"));
    EXPECT_TRUE(logs.Contains("NT Add Data: 12/23/2026 15:00:00=>00:05:00"));
}

TEST_F(DailyScheduleTest, PausesOfOneRunRecordOneSessionAndEveryPauseSchedulesOnce) {
    Platform::Clock::Freeze(Day(23, 8, 0));
    auto* schedule = Make();
    Platform::Clock::Freeze(Day(23, 8, 10));
    schedule->OnApplicationPause(true);
    schedule->OnApplicationPause(true);  // the same time away, told twice
    EXPECT_EQ(manager->scheduled.size(), 2u);
    schedule->OnApplicationPause(false);
    Platform::Clock::Freeze(Day(23, 8, 40));
    schedule->AddSessionData();  // a save in between (a level's end)
    schedule->OnApplicationPause(true);
    EXPECT_EQ(manager->scheduled.size(), 4u);
    auto sessions = schedule->Sessions();
    ASSERT_EQ(sessions->Count(), 3);  // the two seeds and this run
    EXPECT_EQ(sessions->At(2)->length, TimeSpan::FromMinutes(40));
    EXPECT_EQ(logs.Count("NT Replace Data: 12/23/2026 08:00:00=>00:40:00"), 2);

    // A later run adds its own session; the history is not seeded again.
    Platform::Clock::Freeze(Day(24, 19, 0));
    auto* next = Make();
    EXPECT_EQ(next->Sessions()->Count(), 3);
}

TEST_F(DailyScheduleTest, NoRemindersPerDayOrNothingToScheduleWithLogsAndNoCrash) {
    TestSupport::WiringSlips slips;  // the missing reference is the case under test
    auto* schedule = Make();
    schedule->noticePerDay = 0;
    schedule->OnApplicationPause(true);
    EXPECT_TRUE(manager->scheduled.empty());
    EXPECT_EQ(schedule->Sessions()->Count(), 3);

    auto* unwired = scene().CreateObject("Bare")->AddComponent<NotificationDailySchedule>();
    unwired->OnApplicationPause(true);
    EXPECT_TRUE(logs.Contains("dataStore cannot be null!"));
    EXPECT_TRUE(slips.Saw("dataStore"));
}

// The ending session reaches the file in the same save that the pause makes, whichever of the
// two hears the pause first.
class SessionBeforeSaveTest : public ServicesTest {
  protected:
    SessionBeforeSaveTest() {
        std::filesystem::remove_all(dir);
        Platform::Files::SetPersistentDataPath(dir.string());
    }
    ~SessionBeforeSaveTest() override {
        Platform::Files::SetPersistentDataPath("");
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tm_session_before_save_" + std::to_string(::getpid()));
};

TEST_F(SessionBeforeSaveTest, ARunKilledWhileAwayKeepsItsSession) {
    auto* gameData = Platform::Assets::Create<DataManager::BinaryDataStorage>("GameData");
    gameData->fileName = "GameData.dat";
    auto* manager = Platform::Assets::Create<RecordingNotificationManager>("Manager");
    std::optional<Platform::LifecycleBatch> batch(std::in_place);
    Platform::GameObject* systems = scene().CreateObject("Systems");
    // The save hears the pause first, as nothing orders the two.
    auto* saver = systems->AddComponent<DataManager::DataManager>();
    saver->dataSources = {gameData};
    Platform::Clock::Freeze(Day(23, 10, 0));
    auto* schedule = systems->AddComponent<NotificationDailySchedule>();
    schedule->dataStore = gameData;
    schedule->notificationManager = manager;
    schedule->notificationSetting = MakeSetting("Daily", 1);
    saver->callBackBeforeSaveData.AddListener(schedule, &NotificationDailySchedule::AddSessionData);
    batch.reset();

    Platform::Clock::Freeze(Day(23, 10, 25));
    world.SendApplicationPause(true);
    // Killed here: only the file is left. A fresh store reads it.
    Platform::Assets::Clear();
    auto* reread = Platform::Assets::Create<DataManager::BinaryDataStorage>("Reread");
    reread->fileName = "GameData.dat";
    auto sessions = reread->GetData<DataManager::SessionListPtr>("Sessions", nullptr);
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->Count(), 3);
    EXPECT_EQ(sessions->At(2)->time, Day(23, 10, 0));
    EXPECT_EQ(sessions->At(2)->length, TimeSpan::FromMinutes(25));
}

}  // namespace
