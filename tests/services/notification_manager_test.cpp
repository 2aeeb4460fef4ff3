// The desktop reminders: the schedule file, the permission as it really is, cancelling, and the
// delivery run that shows what is due while the game is closed.
#include "services/notification_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/files.h"
#include "services/fakes.h"
#include "services/notification_fakes.h"

namespace {

using namespace ServicesTesting;
using NM::PermissionStatus;
using Platform::DateTime;
using Platform::TimeSpan;

DateTime Day(int day, int h, int m) {
    return DateTime(2026, 12, day, h, m, 0, Platform::DateTimeKind::Local);
}

class DesktopRemindersTest : public ServicesTest {
  protected:
    DesktopRemindersTest() {
        std::filesystem::remove_all(dir);
        Platform::Files::SetPersistentDataPath(dir.string());
        Platform::Notifications::DesktopNotifier::Set(desktop);
    }
    ~DesktopRemindersTest() override {
        Platform::Notifications::DesktopNotifier::Set(nullptr);
        Platform::Files::SetPersistentDataPath("");
        std::filesystem::remove_all(dir);
    }
    NM::ReminderFile File() { return NM::ReminderSchedule().Read(); }
    NM::DeliveryResult Deliver(DateTime now) {
        NM::ReminderSchedule schedule;
        return NM::DeliverReminders(schedule, *desktop, now);
    }

    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tm_desktop_reminders_" + std::to_string(::getpid()));
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    NM::DesktopNotificationManager manager;
    NM::CustomNotificationSetting* daily = MakeSetting("Daily", 1);
    NM::CustomNotificationSetting* egg = MakeSetting("Egg", 100);
};

TEST_F(DesktopRemindersTest, TheScheduleIsKeptInTheDataFolderWithIdsTimesRepeatsAndTexts) {
    Localization::SetDeviceLanguageOverride(Localization::SystemLanguage::German);
    manager.ScheduleNotification(*daily, Day(24, 21, 5), TimeSpan::FromHours(24), "icon_0", "icon_0");
    manager.ScheduleNotification(NM::SlotNotificationSetting(*daily, 2), Day(24, 9, 10),
                                 TimeSpan::FromHours(24), "icon_0", "icon_0");
    // The egg's one-shot notice at the moment it is ready.
    manager.ScheduleNotification(*egg, Day(23, 13, 0), std::nullopt, "icon_0", "icon_0");
    Localization::SetDeviceLanguageOverride(std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(dir / "Reminders.json"));
    auto f = File();
    ASSERT_EQ(f.reminders.size(), 3u);
    EXPECT_EQ(f.reminders[0].id, 1);
    EXPECT_EQ(f.reminders[0].fire, Day(24, 21, 5));
    EXPECT_EQ(f.reminders[0].repeat, TimeSpan::FromHours(24));
    EXPECT_EQ(f.reminders[0].title, "Komm zurück");
    EXPECT_EQ(f.reminders[1].id, 2);
    EXPECT_EQ(f.reminders[2].id, 100);
    EXPECT_EQ(f.reminders[2].repeat, TimeSpan::Zero());

    // The same id again replaces; cancelling one id leaves the others.
    manager.ScheduleNotification(*egg, Day(23, 14, 0), std::nullopt, "icon_0", "icon_0");
    manager.CancelNotification(1);
    f = File();
    ASSERT_EQ(f.reminders.size(), 2u);
    EXPECT_EQ(f.reminders[0].id, 2);
    EXPECT_EQ(f.reminders[1].fire, Day(23, 14, 0));
    manager.CancelAllNotification();
    EXPECT_TRUE(File().reminders.empty());
}

TEST_F(DesktopRemindersTest, ThePermissionIsThePlayersSavedAnswerAndWhetherTheDesktopAnswers) {
    EXPECT_EQ(manager.GetPermissionStatus(), PermissionStatus::NotDetermined);
    manager.SetPlayerAnswer(false);
    EXPECT_EQ(manager.GetPermissionStatus(), PermissionStatus::Denied);
    manager.SetPlayerAnswer(true);
    NM::DesktopNotificationManager later;  // a later run reads the same answer
    EXPECT_EQ(later.GetPermissionStatus(), PermissionStatus::Authorized);
    desktop->available = false;
    std::optional<PermissionStatus> told;
    later.RequestPermissions([&](PermissionStatus s) { told = s; });
    EXPECT_EQ(told, PermissionStatus::Denied);
    later.GetPermissionStatus();
    EXPECT_EQ(logs.Count("No desktop notification service; reminders are kept for a later delivery"), 1);
}

// The system's timer shows the reminders while the game is closed: the player's answer switches
// it, every time it is given, and without a timer installed (a build tree, a test) nothing runs.
TEST_F(DesktopRemindersTest, ThePlayersAnswerSwitchesTheDeliveryTimer) {
    struct RecordingTimer final : public Platform::Notifications::IDeliveryTimer {
        bool SetEnabled(bool enabled) override {
            switched.push_back(enabled);
            return true;
        }
        std::vector<bool> switched;
    };
    manager.SetPlayerAnswer(true);  // nothing installed: no timer to switch, and no failure
    auto timer = std::make_shared<RecordingTimer>();
    Platform::Notifications::DeliveryTimer::Set(timer);
    manager.SetPlayerAnswer(true);
    manager.SetPlayerAnswer(false);
    manager.SetPlayerAnswer(true);
    Platform::Notifications::DeliveryTimer::Set(nullptr);
    EXPECT_EQ(timer->switched, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(manager.GetPermissionStatus(), PermissionStatus::Authorized);
}

TEST_F(DesktopRemindersTest, DeliveryShowsWhatIsDueOnceAndMovesDailyOnesPastNow) {
    manager.SetPlayerAnswer(true);
    manager.ScheduleNotification(*daily, Day(23, 9, 0), TimeSpan::FromHours(24), "icon_0", "icon_0");
    manager.ScheduleNotification(*egg, Day(23, 10, 0), std::nullopt, "icon_0", "icon_0");
    manager.ScheduleNotification(NM::SlotNotificationSetting(*daily, 2), Day(23, 20, 0),
                                 TimeSpan::FromHours(24), "icon_0", "icon_0");

    // Nothing is due before its time.
    EXPECT_EQ(Deliver(Day(23, 8, 59)).posted, 0);
    // Three days later: the morning one once (missed days are not made up), the egg once.
    auto r = Deliver(Day(26, 9, 30));
    EXPECT_EQ(r.posted, 3);
    auto f = File();
    ASSERT_EQ(f.reminders.size(), 2u);
    EXPECT_EQ(f.reminders[0].fire, Day(27, 9, 0));
    EXPECT_EQ(f.reminders[1].fire, Day(26, 20, 0));
    EXPECT_EQ(f.lastDelivery, Day(26, 9, 30));
    ASSERT_EQ(f.shown.size(), 3u);
    // The next delivery shows nothing new; the one after shows the morning one (in the place of
    // yesterday's) and the evening one.
    EXPECT_EQ(Deliver(Day(26, 9, 45)).posted, 0);
    EXPECT_EQ(Deliver(Day(27, 9, 1)).posted, 2);
    ASSERT_EQ(desktop->replaced.size(), 5u);
    EXPECT_EQ(desktop->replaced[3], f.shown[0].desktopId);

    // The game's start takes shown notices away too.
    manager.CancelAllNotification();
    EXPECT_EQ(desktop->closed.size(), 3u);
    EXPECT_TRUE(File().shown.empty());
}

TEST_F(DesktopRemindersTest, WithoutADesktopOrWithoutThePlayersYesTheScheduleIsKept) {
    manager.ScheduleNotification(*daily, Day(23, 9, 0), TimeSpan::FromHours(24), "icon_0", "icon_0");
    auto r = Deliver(Day(23, 9, 30));  // never asked
    EXPECT_EQ(r.posted, 0);
    EXPECT_EQ(r.kept, 1);
    manager.SetPlayerAnswer(true);
    desktop->available = false;
    logs.Clear();
    r = Deliver(Day(23, 9, 30));
    EXPECT_EQ(r.posted, 0);
    EXPECT_EQ(r.kept, 1);
    EXPECT_EQ(logs.Count("No desktop notification service; 1 due reminders kept for the next delivery"), 1);
    EXPECT_EQ(File().reminders.size(), 1u);
    desktop->available = true;
    EXPECT_EQ(Deliver(Day(23, 9, 31)).posted, 1);
}

TEST_F(DesktopRemindersTest, ADamagedScheduleIsKeptAsideAndAnEmptyOneUsed) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Reminders.json") << "{\"permission\": 7, \"reminders\": []}";
    EXPECT_TRUE(File().reminders.empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "Reminders.json.damaged"));
    manager.ScheduleNotification(*daily, Day(23, 9, 0), std::nullopt, "icon_0", "icon_0");
    EXPECT_EQ(File().reminders.size(), 1u);
}

TEST_F(DesktopRemindersTest, ASettingWithoutTextsIsAConfigurationErrorAndSchedulesNothing) {
    auto* empty = Platform::Assets::Create<NM::CustomNotificationSetting>("Empty");
    empty->pushId = 5;
    manager.ScheduleNotification(*empty, Day(23, 9, 0), std::nullopt, "icon_0", "icon_0");
    EXPECT_TRUE(logs.Contains("Reminder 5 has no texts; nothing scheduled"));
    EXPECT_TRUE(File().reminders.empty());
    // A language without an entry gets the first entry's texts.
    EXPECT_EQ(daily->GetPushSetting(Localization::SystemLanguage::Russian)->settings[0].title, "Come back");
}

TEST_F(DesktopRemindersTest, TheGamesManagerMakesTheDesktopOneOnFirstUse) {
    auto* game = Platform::Assets::Create<NM::NotificationManager>("NotificationManager");
    game->SetPlayerAnswer(true);
    std::optional<PermissionStatus> told;
    game->RequestPermissions([&](PermissionStatus s) { told = s; });
    EXPECT_EQ(told, PermissionStatus::Authorized);
    game->RequestPermissions(nullptr);  // no callback is fine
    game->ScheduleNotification(*egg, Day(23, 9, 0), std::nullopt, "icon_0", "icon_0");
    EXPECT_EQ(File().reminders.size(), 1u);
    game->CancelNotification(100);
    EXPECT_TRUE(File().reminders.empty());
}

}  // namespace
