// The files beside the saves (reminders, the score identity, analytics) when something else stands
// in their place: the game starts with the defaults, says which file and why, never waits, and
// what was there is still there afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/files.h"
#include "services/notification_manager.h"
#include "services/score_services.h"
#include "services/standins/local_analytics.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;

class SideFilesTest : public TestSupport::WorldTest {
  protected:
    SideFilesTest() {
        dir = fs::temp_directory_path() / ("tm-side-files-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Platform::Files::SetPersistentDataPath(dir.string());
    }
    ~SideFilesTest() override {
        Platform::Files::SetPersistentDataPath("");
        fs::remove_all(dir);
    }
    bool Logged(const std::string& part) const {
        for (const auto& e : logs.Entries())
            if (e.text.find(part) != std::string::npos) return true;
        return false;
    }
    fs::path dir;
};

struct Stand {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* why;  // in the log line
};

const std::vector<Stand>& Stands() {
    static const std::vector<Stand> stands = {
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "(a pipe)"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "(a device)"},
        // Sparse: far past any cap, yet it costs no disk.
        {"a 100 MB file",
         [](const fs::path& p) {
             std::ofstream(p) << "{";
             fs::resize_file(p, 100u << 20);
         },
         "more than the"},
    };
    return stands;
}

// What stood there, judged without following a link.
fs::file_type KindOf(const fs::path& p) {
    return fs::symlink_status(p).type();
}

// Each case runs in a child with an alarm: a reader that waits on the pipe fails the test instead of
// hanging it, and one that swallows /dev/zero dies alone.
#define EXPECT_IN_CHILD(body)                                 \
    EXPECT_EXIT(                                              \
        {                                                     \
            ::alarm(20);                                      \
            body;                                             \
            std::exit(::testing::Test::HasFailure() ? 1 : 0); \
        },                                                    \
        ::testing::ExitedWithCode(0), "")

TEST_F(SideFilesTest, ReminderScheduleInPlaceOfSomethingElseStartsEmptyAndKeepsIt) {
    for (const Stand& s : Stands()) {
        const fs::path file = dir / Packs::NotificationManager::ReminderSchedule::kFileName;
        fs::remove_all(dir);
        fs::create_directories(dir);
        s.make(file);
        const fs::file_type was = KindOf(file);
        EXPECT_IN_CHILD({
            Packs::NotificationManager::ReminderSchedule schedule;
            EXPECT_TRUE(schedule.Read().reminders.empty());
            EXPECT_TRUE(Logged("Reminder schedule unreadable (" + file.string())) << s.what;
            EXPECT_TRUE(Logged(s.why)) << s.what;
            EXPECT_EQ(KindOf(file.string() + ".damaged"), was) << s.what;
            // A change afterwards writes a fresh schedule beside the kept one.
            EXPECT_TRUE(schedule.Update(
                [](auto& f) { f.permission = Packs::NotificationManager::PermissionStatus::Denied; }));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << s.what;
        }) << s.what;
    }
}

TEST_F(SideFilesTest, ScoreIdentityInPlaceOfSomethingElseGetsANewDeviceAndKeepsIt) {
    for (const Stand& s : Stands()) {
        const fs::path file = dir / "GameServices.json";
        fs::remove_all(dir);
        fs::create_directories(dir);
        s.make(file);
        const fs::file_type was = KindOf(file);
        EXPECT_IN_CHILD({
            auto client =
                Services::ScoreStoreGameServices::ForFile((dir / "board.db").string(), file.string());
            EXPECT_EQ(client->DeviceId().size(), 32u) << s.what;
            EXPECT_TRUE(client->PlayerName().empty()) << s.what;
            EXPECT_TRUE(Logged(file.string())) << s.what;
            EXPECT_TRUE(Logged(s.why)) << s.what;
            EXPECT_EQ(KindOf(file.string() + ".damaged"), was) << s.what;
            client->SetPlayerName("Anna");  // writes the identity, not over what was kept
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << s.what;
            EXPECT_EQ(KindOf(file.string() + ".damaged"), was) << s.what;
        }) << s.what;
    }
}

TEST_F(SideFilesTest, AnalyticsNeverWaitOnAPipeNorWriteIntoADevice) {
    for (const Stand& s : Stands()) {
        if (std::string(s.what) == "a 100 MB file") continue;  // a long log is only appended to
        const fs::path file = dir / Services::Standins::LocalAnalyticsSink::kFileName;
        fs::remove_all(dir);
        fs::create_directories(dir);
        s.make(file);
        const fs::file_type was = KindOf(file);
        EXPECT_IN_CHILD({
            Services::Standins::LocalAnalyticsSink sink;
            sink.LogEvent("level_start", {});
            EXPECT_EQ(sink.LinesWritten(), 0u) << s.what;
            EXPECT_TRUE(Logged("Cannot write analytics to " + file.string())) << s.what;
            EXPECT_TRUE(Logged(s.why)) << s.what;
            EXPECT_EQ(KindOf(file), was) << s.what;
        }) << s.what;
    }
}

}  // namespace
