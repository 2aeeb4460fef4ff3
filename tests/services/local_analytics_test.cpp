/*
 * Checks that the local analytics sink writes events and user properties as one JSON object per
 * line to analytics.jsonl in the data folder. The fixture points the persistent data path at a
 * folder of its own, the sink writes there, and ReadLines parses the file back. One test goes
 * through the controller, where the build kind decides whether anything is sent, and one makes the
 * file impossible to open.
 */
#include "services/standins/local_analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/app.h"
#include "platform/files.h"
#include "services/analytic_controller.h"
#include "services/fakes.h"

namespace {

namespace fs = std::filesystem;

class LocalAnalyticsTest : public ServicesTesting::ServicesTest {
  protected:
    LocalAnalyticsTest() {
        // Seed and test name together keep tests that run side by side out of each other's folder.
        // It is emptied first, as an earlier run with the same name may have left lines that would
        // spoil the counts.
        dir = fs::temp_directory_path() /
              ("tm-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        Platform::Files::SetPersistentDataPath(dir.string());
    }
    ~LocalAnalyticsTest() override {
        Platform::Files::SetPersistentDataPath("");
        Platform::Application::Reset();
        fs::remove_all(dir);
    }
    std::vector<nlohmann::ordered_json> ReadLines() const {
        // The ordered type keeps keys as they stand in the file; the plain json type would sort
        // them and hide a wrong order. Parsing throws on a malformed line, and a missing file
        // gives an empty list.
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(dir / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::ordered_json::parse(line));
        return out;
    }
    fs::path dir;
};

TEST_F(LocalAnalyticsTest, EachEventAndPropertyIsOneJsonLineInTheDataFolder) {
    Services::Standins::LocalAnalyticsSink sink;
    sink.LogEvent("app_open", {{"local_time", std::string("12/23/2026 09:00:00")},
                               {"app_version_name", std::string("0.1.0")}});
    sink.LogEvent("score", {{"hearts", std::int64_t{42}}});
    sink.LogEvent("sell_pet", {});
    sink.SetUserProperty("farm", "open");
    const auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(sink.LinesWritten(), 4u);
    EXPECT_EQ(lines[0]["event"], "app_open");
    // Parameters keep their order.
    EXPECT_EQ(lines[0]["params"].begin().key(), "local_time");
    EXPECT_EQ(lines[0]["params"]["app_version_name"], "0.1.0");
    EXPECT_EQ(lines[1]["params"]["hearts"], 42);
    EXPECT_TRUE(lines[2]["params"].empty());
    EXPECT_EQ(lines[3]["user_property"], "farm");
    EXPECT_EQ(lines[3]["value"], "open");
    EXPECT_EQ(lines[3]["time"], "2026-12-23T09:00:00.0000000");
}

// The game's path: a release build after set-up sends through the controller to the file.
TEST_F(LocalAnalyticsTest, ReleaseBuildWritesWhatTheControllerSends) {
    auto sink = std::make_shared<Services::Standins::LocalAnalyticsSink>();
    Platform::Analytics::AnalyticsService::Set(sink);
    Platform::Application::SetDebugBuild(false);
    auto* controller = Platform::Assets::Create<Analytics::AnalyticController>("AnalyticController");
    controller->Setup();
    Analytics::AnalyticControllerExtension::LogPassedLevel(3);
    const auto lines = ReadLines();
    // Set-up itself sends app_open, so one logged level makes two lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "app_open");
    EXPECT_EQ(lines[1]["event"], "passed_level_3");

    // The build kind is looked at for each event, so switching it after set-up stops the writing
    // at once.
    Platform::Application::SetDebugBuild(true);
    Analytics::AnalyticControllerExtension::LogPassedLevel(4);
    EXPECT_EQ(ReadLines().size(), 2u) << "development builds only log";
}

TEST_F(LocalAnalyticsTest, UnwritableFileIsReportedOnceAndLosesNothingElse) {
    fs::create_directories(dir / "analytics.jsonl");  // a folder where the file should be
    Services::Standins::LocalAnalyticsSink sink;
    sink.LogEvent("a", {});
    sink.LogEvent("b", {});
    // Only lines that reached the file are counted, so both failed writes leave it at 0.
    EXPECT_EQ(sink.LinesWritten(), 0u);
    int warnings = 0;
    // Counts warnings that begin with this text; the path after it differs from run to run. Two
    // failed events must give one warning.
    for (auto& e : logs.Entries())
        warnings +=
            e.level == Platform::LogLevel::Warning && e.text.rfind("Cannot write analytics to ", 0) == 0;
    EXPECT_EQ(warnings, 1);
}

}  // namespace
