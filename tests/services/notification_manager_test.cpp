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

// Runs the real manager and schedule file against a fake desktop. The data path and the installed
// notifier are global, so the destructor puts both back before the next test.
class DesktopRemindersTest : public ServicesTest {
  protected:
    DesktopRemindersTest() {
        // Clears leftovers first: tests that expect an undecided permission or an empty schedule
        // depend on there being no file yet.
        std::filesystem::remove_all(dir);
        Platform::Files::SetPersistentDataPath(dir.string());
        Platform::Notifications::DesktopNotifier::Set(desktop);
    }
    ~DesktopRemindersTest() override {
        Platform::Notifications::DesktopNotifier::Set(nullptr);
        Platform::Files::SetPersistentDataPath("");
        std::filesystem::remove_all(dir);
    }
    // Reads through a new ReminderSchedule on each call, so the checks see what was stored and not
    // what the manager may hold in memory.
    NM::ReminderFile File() { return NM::ReminderSchedule().Read(); }
    // Stands for the separate delivery run: it shares nothing with manager but the stored schedule
    // and the desktop, and the time is passed in, so no clock has to be frozen.
    NM::DeliveryResult Deliver(DateTime now) {
        NM::ReminderSchedule schedule;
        return NM::DeliverReminders(schedule, *desktop, now);
    }

    // The process id keeps test processes running at the same time out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tm_desktop_reminders_" + std::to_string(::getpid()));
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    // Built before the constructor body sets the data path, so the manager has to look the folder
    // up when it is used.
    NM::DesktopNotificationManager manager;
    NM::CustomNotificationSetting* daily = MakeSetting("Daily", 1);
    NM::CustomNotificationSetting* egg = MakeSetting("Egg", 100);
};

TEST_F(DesktopRemindersTest, TheScheduleIsKeptInTheDataFolderWithIdsTimesRepeatsAndTexts) {
    Localization::SetDeviceLanguageOverride(Localization::SystemLanguage::German);
    manager.ScheduleNotification(*daily, Day(24, 21, 5), TimeSpan::FromHours(24), "icon_0", "icon_0");
    // The wrapper lends the daily texts to id 2. Under the setting's own id 1 this call would
    // replace the reminder above instead of adding a second one.
    manager.ScheduleNotification(NM::SlotNotificationSetting(*daily, 2), Day(24, 9, 10),
                                 TimeSpan::FromHours(24), "icon_0", "icon_0");
    // The egg's one-shot notice at the moment it is ready.
    manager.ScheduleNotification(*egg, Day(23, 13, 0), std::nullopt, "icon_0", "icon_0");
    // Taken off before the file is read: the German title checked below was therefore chosen when
    // the reminder was scheduled.
    Localization::SetDeviceLanguageOverride(std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(dir / "Reminders.json"));
    auto f = File();
    ASSERT_EQ(f.reminders.size(), 3u);
    // Entries keep the order in which they were scheduled, not the order of firing; the egg is due
    // first, on the 23rd, yet comes last.
    EXPECT_EQ(f.reminders[0].id, 1);
    EXPECT_EQ(f.reminders[0].fire, Day(24, 21, 5));
    EXPECT_EQ(f.reminders[0].repeat, TimeSpan::FromHours(24));
    EXPECT_EQ(f.reminders[0].title, "Komm zurück");
    EXPECT_EQ(f.reminders[1].id, 2);
    EXPECT_EQ(f.reminders[2].id, 100);
    // A one-shot reminder is stored with a repeat of zero.
    EXPECT_EQ(f.reminders[2].repeat, TimeSpan::Zero());

    // The same id again replaces; cancelling one id leaves the others.
    manager.ScheduleNotification(*egg, Day(23, 14, 0), std::nullopt, "icon_0", "icon_0");
    manager.CancelNotification(1);
    f = File();
    ASSERT_EQ(f.reminders.size(), 2u);
    // With id 1 gone the others move up, and the rescheduled egg is still the last entry.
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
    // Starts empty, so the comparison below also fails if the callback is not run before
    // RequestPermissions returns.
    std::optional<PermissionStatus> told;
    later.RequestPermissions([&](PermissionStatus s) { told = s; });
    // The saved answer is still yes; the missing desktop alone turns the result into Denied.
    EXPECT_EQ(told, PermissionStatus::Denied);
    // Asks a second time while the desktop is away, to show that the message is logged once and
    // not per query.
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
    manager.ScheduleNotification(*daily, Day(23, 9, 0), TimeSpan::FromHours(24), "tile-meadow",
                                 "tile-meadow");
    manager.ScheduleNotification(*egg, Day(23, 10, 0), std::nullopt, "tile-meadow-egg", "tile-meadow-egg");
    manager.ScheduleNotification(NM::SlotNotificationSetting(*daily, 2), Day(23, 20, 0),
                                 TimeSpan::FromHours(24), "tile-meadow", "tile-meadow");

    // Nothing is due before its time.
    EXPECT_EQ(Deliver(Day(23, 8, 59)).posted, 0);
    // Three days later: of the dailies only the one due last (this morning's, once: missed days
    // are not made up), and the egg; the evening one moves on unseen.
    auto r = Deliver(Day(26, 9, 30));
    EXPECT_EQ(r.posted, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(logs.Count("Away for a while: 1 older daily reminders moved to their next time unseen"), 1);
    ASSERT_EQ(desktop->posted.size(), 2u);
    EXPECT_EQ(desktop->posted[0].icon, "tile-meadow");
    EXPECT_EQ(desktop->posted[1].icon, "tile-meadow-egg");
    // Each notice opens the game when clicked.
    EXPECT_EQ(desktop->posted[0].defaultAction, "Play");
    auto f = File();
    ASSERT_EQ(f.reminders.size(), 2u);
    EXPECT_EQ(f.reminders[0].fire, Day(27, 9, 0));
    EXPECT_EQ(f.reminders[1].fire, Day(26, 20, 0));
    EXPECT_EQ(f.lastDelivery, Day(26, 9, 30));
    ASSERT_EQ(f.shown.size(), 2u);
    // The next delivery shows nothing new; the evening one comes at its time, and the next
    // morning's in the place of yesterday's.
    EXPECT_EQ(Deliver(Day(26, 9, 45)).posted, 0);
    r = Deliver(Day(26, 20, 5));
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(Deliver(Day(27, 9, 1)).posted, 1);
    ASSERT_EQ(desktop->replaced.size(), 4u);
    EXPECT_EQ(desktop->replaced[3], f.shown[0].desktopId);

    // The game's start takes shown notices away too.
    manager.CancelAllNotification();
    EXPECT_EQ(desktop->closed.size(), 3u);
    EXPECT_TRUE(File().shown.empty());
}

// After an absence the player sees one daily reminder, the one whose time came last, whatever
// order they were scheduled in; one that is not due yet is left alone.
TEST_F(DesktopRemindersTest, AfterAnAbsenceOnlyTheDailyDueLastIsShown) {
    manager.SetPlayerAnswer(true);
    const auto slot = [&](int id, DateTime fire) {
        manager.ScheduleNotification(NM::SlotNotificationSetting(*daily, id), fire, TimeSpan::FromHours(24),
                                     "tile-meadow", "tile-meadow");
    };
    slot(1, Day(20, 21, 0));  // last due on the 25th at 21:00: the latest
    slot(2, Day(20, 9, 0));   // last due on the 25th at 09:00
    slot(3, Day(25, 12, 0));  // due once, at noon
    slot(4, Day(25, 23, 0));  // not due yet
    const auto r = Deliver(Day(25, 22, 0));
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(r.skipped, 2);
    ASSERT_EQ(desktop->posted.size(), 1u);
    const auto f = File();
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].id, 1);
    // Moved on, never shown late.
    EXPECT_EQ(f.reminders[1].fire, Day(26, 9, 0));
    EXPECT_EQ(f.reminders[2].fire, Day(26, 12, 0));
    EXPECT_EQ(f.reminders[3].fire, Day(25, 23, 0));
}

// The service that did not answer is not the player's no: the question waits for a start where
// it answers. A real no stays no.
TEST_F(DesktopRemindersTest, NoServiceLeavesTheAnswerOpenAndARealNoStaysNo) {
    desktop->available = false;
    EXPECT_FALSE(manager.ServiceAnswers());
    EXPECT_EQ(manager.GetPermissionStatus(), PermissionStatus::NotDetermined);
    desktop->available = true;
    EXPECT_TRUE(manager.ServiceAnswers());
    manager.SetPlayerAnswer(false);
    desktop->available = false;
    EXPECT_EQ(NM::DesktopNotificationManager().GetPermissionStatus(), PermissionStatus::Denied);
    EXPECT_EQ(File().permission, PermissionStatus::Denied);
}

// The design's icon names stand for the pictures the game draws and installs.
TEST_F(DesktopRemindersTest, TheGamesManagerSendsTheThemeIconOfEachDesignIconName) {
    auto* game = Platform::Assets::Create<NM::NotificationManager>("NotificationManager");
    game->noticeIcons = {{"icon_0", "tile-meadow"}, {"icon_1", "tile-meadow-egg"}};
    game->ScheduleNotification(*daily, Day(23, 9, 0), std::nullopt, "icon_0", "icon_0");
    game->ScheduleNotification(*egg, Day(23, 9, 0), std::nullopt, "icon_1", "icon_1");
    game->ScheduleNotification(NM::SlotNotificationSetting(*daily, 2), Day(23, 9, 0), std::nullopt, "icon_7",
                               "icon_7");
    const auto f = File();
    ASSERT_EQ(f.reminders.size(), 3u);
    EXPECT_EQ(f.reminders[0].icon, "tile-meadow");
    EXPECT_EQ(f.reminders[1].icon, "tile-meadow-egg");
    EXPECT_EQ(f.reminders[2].icon, "tile-meadow");
    EXPECT_EQ(logs.Count("Reminder icon icon_7 is not one of the game's; tile-meadow is shown"), 1);
}

TEST_F(DesktopRemindersTest, WithoutADesktopOrWithoutThePlayersYesTheScheduleIsKept) {
    manager.ScheduleNotification(*daily, Day(23, 9, 0), TimeSpan::FromHours(24), "icon_0", "icon_0");
    auto r = Deliver(Day(23, 9, 30));  // never asked
    EXPECT_EQ(r.posted, 0);
    // Kept counts the reminder that is due but could not be shown.
    EXPECT_EQ(r.kept, 1);
    manager.SetPlayerAnswer(true);
    desktop->available = false;
    // Clears earlier messages so that the count below covers the next delivery alone.
    logs.Clear();
    r = Deliver(Day(23, 9, 30));
    EXPECT_EQ(r.posted, 0);
    EXPECT_EQ(r.kept, 1);
    EXPECT_EQ(logs.Count("No desktop notification service; 1 due reminders kept for the next delivery"), 1);
    EXPECT_EQ(File().reminders.size(), 1u);
    desktop->available = true;
    // Posts because the failed runs left the fire time alone. Had they moved it on to the 24th,
    // nothing would be due here.
    EXPECT_EQ(Deliver(Day(23, 9, 31)).posted, 1);
}

TEST_F(DesktopRemindersTest, ADamagedScheduleIsKeptAsideAndAnEmptyOneUsed) {
    // The fixture removed the folder and nothing has been scheduled yet, so it must be made before
    // the file can be written.
    std::filesystem::create_directories(dir);
    // This is well-formed JSON, so the damage lies in the content and not in the syntax. The
    // temporary stream closes at the end of the statement, which puts the text on disk before the
    // read.
    std::ofstream(dir / "Reminders.json") << "{\"permission\": 7, \"reminders\": []}";
    // This read is what moves the file aside, so it must come before the check for the damaged
    // copy.
    EXPECT_TRUE(File().reminders.empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "Reminders.json.damaged"));
    manager.ScheduleNotification(*daily, Day(23, 9, 0), std::nullopt, "icon_0", "icon_0");
    EXPECT_EQ(File().reminders.size(), 1u);
}

TEST_F(DesktopRemindersTest, ASettingWithoutTextsIsAConfigurationErrorAndSchedulesNothing) {
    auto* empty = Platform::Assets::Create<NM::CustomNotificationSetting>("Empty");
    empty->pushId = 5;
    // The texts are looked up while scheduling, so the missing ones are reported here and not at
    // delivery.
    manager.ScheduleNotification(*empty, Day(23, 9, 0), std::nullopt, "icon_0", "icon_0");
    EXPECT_TRUE(logs.Contains("Reminder 5 has no texts; nothing scheduled"));
    EXPECT_TRUE(File().reminders.empty());
    // A language without an entry gets the first entry's texts.
    EXPECT_EQ(daily->GetPushSetting(Localization::SystemLanguage::Russian)->settings[0].title, "Come back");
}

TEST_F(DesktopRemindersTest, TheGamesManagerMakesTheDesktopOneOnFirstUse) {
    // No desktop manager is handed over; the calls below reach the same schedule file through the
    // one it makes itself.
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
