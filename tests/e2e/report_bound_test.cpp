// The game's own reports against a score server that holds every report to what the farm could
// have earned since the last one: days of autoplay, a run a day with the clock moved on, the
// hearts reported at every start and through each run. None is ever refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "content_folder.h"
#include "scores/http_score_store.h"
#include "support/score_server_process.h"
#include "support/slow_build.h"

#if defined(TM_GAME_EXE) && defined(TM_SCORES_EXE)
namespace {

namespace fs = std::filesystem;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ReportBoundE2ETest, DaysOfAutoplayReportedThroughEveryLevelAreNeverRefused) {
    // One level a run: the start of the next run reports what the level and its farm visit
    // earned, so a report follows every level.
#ifdef TM_SLOW_BUILD
    constexpr int kRuns = 8;
#else
    constexpr int kRuns = 30;
#endif
    const E2E::ContentFolder folder("bound");
    const fs::path work = folder.Dir().string() + "-work";
    fs::remove_all(work);
    fs::create_directories(work);
    // As an operator starts it: the bound on, reckoned from the same tables the game plays by.
    TestSupport::ScoreServerProcess server(TM_SCORES_EXE, (work / "board.db").string(),
                                           {"--content", folder.Dir().string()});
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    ASSERT_NE(server.Log().find("reports held to 140 hearts a second"), std::string::npos) << server.Log();

    std::vector<long long> hearts;
    for (int run = 0; run < kRuns; ++run) {
        // Each run a day after the last: eggs hatch between them, the day's reward and spin wait.
        const std::string command = "timeout 120 " + std::string(TM_GAME_EXE) +
                                    " --headless --autoplay --levels 1 --seed 7 --clock-offset " +
                                    std::to_string(86400 * (10 + run)) + " --data-dir '" +
                                    (work / "data").string() + "' --scores-url " + server.Url() +
                                    " --player-name Bot";
        const E2E::ProcessResult r = E2E::RunWithContent(folder.Dir(), command);
        ASSERT_EQ(r.exitCode, 0) << "run " << run << ":\n" << r.out << r.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, std::regex("hearts ([0-9]+)"))) << r.out;
        hearts.push_back(std::stoll(m[1]));
    }
    ASSERT_GT(hearts.back(), hearts.front()) << "the farm earned nothing to report";

    const std::string log = server.Log();
    // Nothing refused: not over the bound (409), not over a rate (429).
    EXPECT_EQ(Count(log, "/scores 4"), 0u) << log;
    // Every start signs in and reports at once, so every run's levels reach the board.
    EXPECT_GE(Count(log, "POST /boards/1/scores 200"), static_cast<std::size_t>(kRuns)) << log;
    Scores::HttpScoreStore client(server.Url());
    std::vector<Scores::Entry> top;
    ASSERT_TRUE(client.Top(1, 1, top));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top.front().name, "Bot");
    EXPECT_GE(top.front().value, hearts[kRuns - 2])
        << "the last run's first report carried the run before it";

    // The same server does refuse what no farm could earn: a device seen a moment ago claiming
    // a year of the farm at its fastest.
    Scores::Session forger;
    ASSERT_TRUE(client.SignIn("Forger", "forger-device", forger));
    std::int64_t best = 0;
    EXPECT_EQ(client.Report(forger.token, 1, 140LL * 86400 * 365, best).status, Scores::Status::Conflict);
    fs::remove_all(work);
}

}  // namespace
#endif
