// The game-services client on a score store: requests run on its worker thread and every answer
// arrives on the main thread in a later frame; failures reach the callbacks as failures.
#include "services/score_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/main_thread.h"
#include "scores/sqlite_score_store.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
namespace GS = Platform::GameServices;
using Services::ScoreStoreGameServices;

// Runs the score client against SQLite boards in a temporary directory, and against stores that
// cannot be reached. A test starts a request with a callback that fills local variables, then
// Await runs frames until they are set, since answers are delivered only while the main thread
// handles its queue. Those locals are captured by reference, so a test must wait for its answer or
// drop the client before they go out of scope. The directory name joins process id and test name,
// which keeps parallel runs apart.
class ScoreServicesTest : public TestSupport::WorldTest {
  protected:
    ScoreServicesTest() {
        dir = fs::temp_directory_path() / ("tm-score-services-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Platform::MainThreadQueue::Clear();
        Platform::MainThreadDispatcher::Instance();
    }
    ~ScoreServicesTest() override {
        // Answers still queued may refer to locals of the finished test, so they are dropped, not
        // run in the next one.
        Platform::MainThreadQueue::Clear();
        fs::remove_all(dir);
    }
    // Clients share one board file but have an identity file per profile, so two profiles act as
    // two devices on the same leaderboard.
    std::shared_ptr<ScoreStoreGameServices> Client(const std::string& profile) {
        return ScoreStoreGameServices::ForFile((dir / "board.db").string(),
                                               (dir / (profile + ".json")).string());
    }
    // Frames until `done`, waiting on the hand-off queue (not a clock) for the worker's answers.
    bool Await(const std::function<bool()>& done) {
        // At most 200 rounds of up to 50 ms each, so a lost answer fails after roughly ten seconds
        // instead of hanging. The condition is tested before each wait, and once more after the
        // last frame.
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            Platform::MainThreadQueue::WaitForPending(1, std::chrono::milliseconds(50));
            Frames(1);
        }
        return done();
    }
    bool SignIn(GS::IGameServicesClient& client) {
        std::optional<bool> result;
        client.Authenticate([&](bool ok) { result = ok; });
        // Separates no answer from a refusal: silence fails the test here, while a refusal simply
        // returns false.
        EXPECT_TRUE(Await([&] { return result.has_value(); }));
        return result.value_or(false);
    }

    fs::path dir;
};

TEST_F(ScoreServicesTest, AnswersArriveOnTheMainThreadInALaterFrame) {
    auto client = Client("a");
    client->SetPlayerName("Anna");
    const auto mainThread = std::this_thread::get_id();
    std::optional<bool> signedIn;
    std::thread::id answeredOn;
    client->Authenticate([&](bool ok) {
        signedIn = ok;
        answeredOn = std::this_thread::get_id();
    });
    // No frame has run since the request, so even a worker that has already finished cannot have
    // delivered its answer.
    EXPECT_FALSE(signedIn.has_value()) << "never inside the call";
    ASSERT_TRUE(Await([&] { return signedIn.has_value(); }));
    EXPECT_TRUE(*signedIn);
    EXPECT_EQ(answeredOn, mainThread);
    EXPECT_TRUE(client->Authenticated());

    std::optional<bool> reported;
    client->ReportScore(250, "42", [&](bool ok) { reported = ok; });
    ASSERT_TRUE(Await([&] { return reported.has_value(); }));
    EXPECT_TRUE(*reported);
    std::optional<GS::Score> own;
    // An empty score is a valid answer, so a separate flag records that the callback ran.
    bool loaded = false;
    client->LoadLocalScore("42", [&](std::optional<GS::Score> s) {
        own = s;
        loaded = true;
    });
    ASSERT_TRUE(Await([&] { return loaded; }));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->value, 250);
    EXPECT_EQ(own->formattedValue, "250");
}

TEST_F(ScoreServicesTest, TwoProfilesShareTheBoardAndEachKeepsItsOwnPlayer) {
    auto anna = Client("anna"), ben = Client("ben");
    anna->SetPlayerName("Anna");
    ben->SetPlayerName("Ben");
    ASSERT_TRUE(SignIn(*anna));
    ASSERT_TRUE(SignIn(*ben));
    int done = 0;
    anna->ReportScore(100, "7", [&](bool) { ++done; });
    ben->ReportScore(300, "7", [&](bool) { ++done; });
    // Counts answers, not successes, and the two may come in either order; the two rows on the
    // page show that both scores were stored.
    ASSERT_TRUE(Await([&] { return done == 2; }));
    std::optional<GS::LeaderboardPage> page;
    anna->LoadLeaderboard("7", 10, 1, [&](std::optional<GS::LeaderboardPage> p) { page = p; });
    ASSERT_TRUE(Await([&] { return page.has_value(); }));
    ASSERT_EQ(page->top.size(), 2u);
    // Ben's 300 ranks above Anna's 100. The page was loaded through Anna's client, so only her row
    // is marked as the local player.
    EXPECT_EQ(page->top[0].playerName, "Ben");
    EXPECT_FALSE(page->top[0].localPlayer);
    EXPECT_TRUE(page->top[1].localPlayer);

    // The same profile next run is the same player (its device id was kept).
    const std::string device = anna->DeviceId();
    // The first client is destroyed before another opens the same identity file, as at the end of
    // a run.
    anna.reset();
    auto again = Client("anna");
    EXPECT_EQ(again->DeviceId(), device);
    EXPECT_EQ(again->PlayerName(), "Anna");
    ASSERT_TRUE(SignIn(*again));
    std::optional<GS::Score> own;
    again->LoadLocalScore("7", [&](std::optional<GS::Score> s) { own = s; });
    ASSERT_TRUE(Await([&] { return own.has_value(); }));
    EXPECT_EQ(own->value, 100);
}

// A board that holds reports to 10 a second since the device was first seen, on a clock the
// test moves: a device introduced at the first start may report, a hundred seconds later, what
// it earned in them, before it ever signed in.
TEST_F(ScoreServicesTest, ADeviceIntroducedAtTheFirstStartReportsWhatItEarnedSinceThen) {
    // Atomic because the store may read the clock on the worker thread while the test moves it,
    // and shared so that it lives as long as any store that uses it.
    auto now = std::make_shared<std::atomic<std::int64_t>>(1'800'000'000'000);
    const std::string board = (dir / "bounded.db").string(), identity = (dir / "anna.json").string();
    // Each call builds a new client over the same board and identity files, which stands for
    // another start on the same device.
    auto make = [&] {
        return std::make_shared<ScoreStoreGameServices>(
            [board, now](std::string& error) -> std::unique_ptr<Scores::IScoreStore> {
                auto store = Scores::SqliteScoreStore::Open(board, error);
                if (store) {
                    store->SetReportBound(Scores::ReportBound{true, 10, 0});
                    store->SetClock([now] { return now->load(); });
                }
                return store;
            },
            identity, "a bounded board");
    };
    auto first = make();
    EXPECT_FALSE(first->Introduced());
    first->Introduce();
    ASSERT_TRUE(Await([&] { return first->Introduced(); }));
    EXPECT_FALSE(first->Authenticated()) << "an introduction opens no session";
    EXPECT_TRUE(first->PlayerName().empty()) << "the player is still asked for a name";
    first.reset();

    // The clock counts milliseconds, so this is 100 seconds; at 10 a second the device may report
    // 1000, and 1001 is one too many.
    now->fetch_add(100'000);
    auto later = make();
    EXPECT_TRUE(later->Introduced()) << "kept with the device id: once per device";
    later->SetPlayerName("Anna");
    ASSERT_TRUE(SignIn(*later));
    std::optional<bool> reported;
    later->ReportScore(1000, "1", [&](bool ok) { reported = ok; });
    ASSERT_TRUE(Await([&] { return reported.has_value(); }));
    EXPECT_TRUE(*reported) << "counted from the introduction, not from the sign-in just now";
    // Cleared so that the next wait cannot be satisfied by the previous answer.
    reported.reset();
    later->ReportScore(1001, "1", [&](bool ok) { reported = ok; });
    ASSERT_TRUE(Await([&] { return reported.has_value(); }));
    EXPECT_FALSE(*reported) << "and no more than that";
}

TEST_F(ScoreServicesTest, FailuresReachTheCallbacksAsFailures) {
    // No store (a file that cannot be made), no server, no name, not signed in, a bad board id.
    auto noStore = std::make_shared<ScoreStoreGameServices>(
        [](std::string& error) -> std::unique_ptr<Scores::IScoreStore> {
            error = "the disk is full";
            return nullptr;
        },
        "", "nothing");
    noStore->SetPlayerName("Anna");
    EXPECT_FALSE(SignIn(*noStore));
    EXPECT_FALSE(noStore->Authenticated());
    EXPECT_TRUE(logs.Contains("Sign-in failed: the disk is full"));

    // Nothing is expected to listen on this port, so the connection fails and must come back as a
    // refused sign-in.
    auto noServer = ScoreStoreGameServices::ForServer("http://127.0.0.1:1", "");
    noServer->SetPlayerName("Anna");
    EXPECT_FALSE(SignIn(*noServer));

    auto nameless = Client("nameless");
    EXPECT_FALSE(SignIn(*nameless));

    std::optional<bool> reported;
    // This client never signed in, yet the report must still be answered with false, or a caller
    // would wait forever.
    nameless->ReportScore(5, "1", [&](bool ok) { reported = ok; });
    ASSERT_TRUE(Await([&] { return reported.has_value(); }));
    EXPECT_FALSE(*reported);

    auto anna = Client("anna");
    anna->SetPlayerName("Anna");
    // Signed in first, so the two refusals below come from the board id and the score alone.
    ASSERT_TRUE(SignIn(*anna));
    reported.reset();
    anna->ReportScore(5, "not a number", [&](bool ok) { reported = ok; });
    ASSERT_TRUE(Await([&] { return reported.has_value(); }));
    EXPECT_FALSE(*reported);
    reported.reset();
    anna->ReportScore(-3, "1", [&](bool ok) { reported = ok; });
    ASSERT_TRUE(Await([&] { return reported.has_value(); }));
    EXPECT_FALSE(*reported) << "the store refuses a negative score";
}

TEST_F(ScoreServicesTest, AClientGoneBeforeItsAnswerCallsNothing) {
    bool called = false;
    {
        auto client = Client("a");
        client->SetPlayerName("Anna");
        // The client is destroyed right after the request, whether the worker has yet to start, is
        // busy or has already queued its answer. In each case the callback must stay silent.
        client->Authenticate([&](bool) { called = true; });
    }
    Frames(5);
    // Runs whatever the frames left in the queue, so a late answer would show up before the check.
    Platform::MainThreadQueue::Drain();
    EXPECT_FALSE(called);
}

TEST(ScoresOptionsTest, TheCommandLineNamesAServerAndAPlayer) {
    std::vector<std::string> args{"--headless",
                                  "--scores-url",
                                  "http://127.0.0.1:8787",
                                  "--player-name",
                                  " Meadow Fan ",
                                  "--show-leaderboard",
                                  "--frames",
                                  "3"};
    std::string error;
    ASSERT_TRUE(Services::TakeScoresOptions(args, error)) << error;
    // The options it understands are removed together with their values, and the others keep their
    // order for the next parser.
    EXPECT_EQ(args, (std::vector<std::string>{"--headless", "--frames", "3"}));
    EXPECT_EQ(Services::ScoresUrl(), "http://127.0.0.1:8787");
    // The spaces around the name are trimmed.
    EXPECT_EQ(Services::ScoresOptions().playerName, "Meadow Fan");
    EXPECT_TRUE(Services::ScoresOptions().showOnStart);
    // A scheme that is not accepted, a missing value and an empty name. The loop copies each list
    // because the call edits its argument.
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--scores-url", "ftp://x"}, std::vector<std::string>{"--scores-url"},
          std::vector<std::string>{"--player-name", ""}}) {
        // Emptied each time, so every bad list has to produce its own message.
        error.clear();
        EXPECT_FALSE(Services::TakeScoresOptions(bad, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
    // The parsed options outlive the call, so they are reset for the tests that follow.
    Services::ScoresOptions() = {};
}

}  // namespace
