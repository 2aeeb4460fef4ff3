// Reminders, the rating prompt and sharing in the real game: the prompt's rhythm over runs, the
// rate link and the clipboard, the session history and the reminders set while away, the start
// that takes them back, and the delivery run of the game program.
#include "content/scenes/reminders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "content_folder.h"
#include "level_fixture.h"
#include "persistence/data_storage.h"
#include "platform/app.h"
#include "platform/clipboard.h"
#include "puzzle/autoplay.h"
#include "scenes/game_content.h"
#include "services/notification_manager.h"

namespace {

namespace NM = Packs::NotificationManager;

class RemindersGameTest : public E2E::LevelGameTest {
  protected:
    ~RemindersGameTest() override { Platform::Clipboard::Set(nullptr); }
    // Starts a new run at the level (after a save), links opened go to `opened`.
    void RunAt(int level) {
        StartAtLevel(level);
        Platform::Application::SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
    }
    bool PromptShows() {
        return ui().WaitUntil([this] { return ui().IsOpen("PopupRate"); }, 60);
    }
    NM::ReminderFile Reminders() { return NM::ReminderSchedule().Read(); }
    std::vector<std::string> opened;
};

TEST_F(RemindersGameTest, TheRatingPromptComesAtItsLevelsOncePerRunAndNeverAfterRating) {
    RunAt(6);
    EXPECT_FALSE(PromptShows());
    RunAt(7);
    ASSERT_TRUE(PromptShows());
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupRate", 60));
    ASSERT_TRUE(ui().PressButton("LaterButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupRate"); }));
    // The same run at the next prompt level: not again.
    Asset<DataManager::SavedDataIntObject>(Content::AssetNames::kLevelIndex)->SetValue(17);
    Generator()->ReloadLevel();
    EXPECT_FALSE(PromptShows());

    // A later run offers it again; share, then rate.
    RunAt(17);
    ASSERT_TRUE(PromptShows());
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupRate", 60));
    ASSERT_TRUE(ui().PressButton("ShareButton"));
    EXPECT_NE(
        Platform::Clipboard::Get().GetText().find("https://tilemeadow.example/game?id=com.tilemeadow.game"),
        std::string::npos);
    EXPECT_TRUE(ui().WaitUntil([this] { return ui().ShowsText("Link copied: paste it to share the game"); }));
    ASSERT_TRUE(ui().PressButton("RateButton"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0],
              "https://tilemeadow.example/game?id=com.tilemeadow.game&referrer=utm_source=in_app_share");
    EXPECT_FALSE(ui().IsOpen("PopupRate"));

    RunAt(27);
    EXPECT_FALSE(PromptShows());
}

// The prompt's stars look like something to tap, and tapping one rates.
TEST_F(RemindersGameTest, ATappedStarRates) {
    RunAt(7);
    ASSERT_TRUE(PromptShows());
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupRate", 60));
    ASSERT_TRUE(ui().PressButton("Star4"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("https://tilemeadow.example/game"), std::string::npos) << opened[0];
    EXPECT_FALSE(ui().IsOpen("PopupRate"));
    RunAt(17);
    EXPECT_FALSE(PromptShows()) << "rated: never again";
}

TEST_F(RemindersGameTest, GoingAwaySetsTheDailyRemindersAndTheNextStartTakesThemBack) {
    ui().WaitSeconds(2);
    world().SendApplicationPause(true);
    auto file = Reminders();
    ASSERT_EQ(file.reminders.size(), 2u);
    EXPECT_EQ(file.reminders[0].id, 1);
    EXPECT_EQ(file.reminders[1].id, 2);
    for (const auto& r : file.reminders) {
        EXPECT_EQ(r.repeat, Platform::TimeSpan::FromHours(24));
        EXPECT_FALSE(r.title.empty());
    }
    // Killed while away: the session is in the save.
    Restart();
    auto* gameData = Asset<DataManager::BinaryDataStorage>(Content::AssetNames::kGameDataStore);
    auto sessions = gameData->GetData<DataManager::SessionListPtr>("Sessions", nullptr);
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->Count(), 3);
    EXPECT_TRUE(Reminders().reminders.empty()) << "the start cancels them";
    // The egg reminder's id stays clear of the daily ones.
    auto* egg = Asset<NM::CustomNotificationSetting>(Content::ReminderAssetNames::kEggReadyNotification);
    EXPECT_GE(egg->PushId(), 3);
    EXPECT_EQ(egg->pushSettings.size(), 8u);
    // The daily texts: three pairs in each of the eight languages.
    auto* daily = Asset<NM::CustomNotificationSetting>(Content::ReminderAssetNames::kDailyNotification);
    ASSERT_EQ(daily->pushSettings.size(), 8u);
    for (const auto& language : daily->pushSettings) EXPECT_EQ(language.settings.size(), 3u);
    EXPECT_EQ(daily->GetPushSetting(Localization::SystemLanguage::German)->settings[0].title,
              "Die Wiese vermisst dich");
}

// A bot run through a prompt level: the bot says "later" and plays on.
TEST_F(RemindersGameTest, AutoplayAnswersThePromptAndPlaysOn) {
    Puzzle::AutoplayOptions& o = Puzzle::AutoplaySettings();
    o = {};
    o.enabled = true;
    o.startLevel = 7;
    o.levels = 1;
    Restart();
    Platform::HeadlessBackend backend;
    Platform::AppOptions options;
    options.headless = true;
    options.frames = 20000;
    Platform::App app(world(), backend, options);
    ASSERT_TRUE(backend.Init(options));
    ASSERT_EQ(app.Run(), 0);
    auto* driver = world().ActiveScene()->FindObjectOfType<Puzzle::AutoplayDriver>();
    ASSERT_NE(driver, nullptr);
    const std::string summary = driver->Summary();
    Puzzle::AutoplaySettings() = {};
    EXPECT_NE(summary.find("1 levels, 1 cleared"), std::string::npos) << summary;
    EXPECT_NE(summary.find("rating prompts 1"), std::string::npos) << summary;
}

TEST(ReminderIds, TheEggReminderMovesOutOfTheDailyRange) {
    EXPECT_EQ(Content::EggPushIdOutsideDaily(100, 1, 2), 100);
    EXPECT_EQ(Content::EggPushIdOutsideDaily(0, 1, 2), 0);
    EXPECT_EQ(Content::EggPushIdOutsideDaily(2, 1, 2), 3);
    EXPECT_EQ(Content::EggPushIdOutsideDaily(1, 1, 3), 4);
    EXPECT_EQ(Content::EggPushIdOutsideDaily(1, 1, 0), 1);
}

#ifdef TM_GAME_EXE
// The timer's run: no desktop session here, so nothing is shown, the schedule stays, and the
// program says so and ends well.
TEST(DeliverReminders, WithoutADesktopTheDueReminderIsKeptAndTheRunEndsWell) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("tm_deliver_reminders_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    NM::ReminderSchedule schedule((dir / "Reminders.json").string());
    schedule.Update([](NM::ReminderFile& f) {
        f.permission = NM::PermissionStatus::Authorized;
        NM::ScheduledReminder r;
        r.id = 1;
        r.fire = Platform::DateTime(2026, 1, 1, Platform::DateTimeKind::Local);
        r.repeat = Platform::TimeSpan::FromHours(24);
        r.title = "Come back";
        r.text = "The meadow waits";
        f.reminders.push_back(r);
    });
    const auto r = E2E::RunWithContent(
        Content::ContentDir(), "env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY " + std::string(TM_GAME_EXE) +
                                   " --deliver-reminders --data-dir '" + dir.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("0 reminder(s) shown, 1 kept"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(schedule.Read().reminders.size(), 1u);
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
