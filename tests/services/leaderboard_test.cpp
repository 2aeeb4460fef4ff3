// The hearts leaderboard on a scripted game-services client: the sync of the hearts (worked
// cases), its failure paths, the sign-in wrapper, and the entrance the hearts banner uses.
#include "services/leaderboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "persistence/saved_value_fixture.h"
#include "platform/app.h"
#include "platform/game_services.h"
#include "platform/main_thread.h"

namespace {

namespace GS = Platform::GameServices;
using Leaderboard::AutoSyncScore;
using Leaderboard::LeaderboardUtility;

// Answers as the test says, always on the main thread through the queue, never inside a call.
class FakeGameServices : public GS::IGameServicesClient {
  public:
    void SetDebugLogging(bool on) override { debug = on; }
    bool DebugLogging() const override { return debug; }
    std::string PlayerName() const override { return name; }
    void SetPlayerName(const std::string& n) override { name = n; }
    // The outcome is copied at the call, so changing signInSucceeds afterwards does not alter an
    // answer already queued. signedIn changes only when the queue runs, just before done hears the
    // result. The queued action holds a bare pointer to this client, so the queue has to be
    // cleared before the client goes away.
    void Authenticate(std::function<void(bool)> done) override {
        ++signIns;
        const bool ok = signInSucceeds;
        Platform::MainThreadQueue::Post([this, ok, done] {
            signedIn = ok;
            done(ok);
        });
    }
    bool Authenticated() const override { return signedIn; }
    // The attempt is recorded before its outcome is delivered, so reports holds failed attempts as
    // well as successful ones.
    void ReportScore(std::int64_t score, const std::string& id, std::function<void(bool)> done) override {
        reports.push_back({score, id});
        const bool ok = reportSucceeds;
        Platform::MainThreadQueue::Post([done, ok] { done(ok); });
    }
    // An empty boardScore is passed on as nullopt, the answer for a player without a score. The
    // loads counter lets a test show that the board was not even asked.
    void LoadLocalScore(const std::string&, std::function<void(std::optional<GS::Score>)> done) override {
        ++loads;
        const auto s = boardScore;
        Platform::MainThreadQueue::Post([done, s] { done(s); });
    }
    void LoadLeaderboard(const std::string&, int, int,
                         std::function<void(std::optional<GS::LeaderboardPage>)> done) override {
        Platform::MainThreadQueue::Post([done] { done(GS::LeaderboardPage{}); });
    }

    struct Report {
        std::int64_t score;
        std::string id;
        // Lets a test compare the whole list of reports, score and id together, in one check.
        bool operator==(const Report&) const = default;
    };
    bool debug = false;
    std::string name = "Anna";
    bool signInSucceeds = true;
    bool reportSucceeds = true;
    bool signedIn = false;
    std::optional<GS::Score> boardScore;
    int signIns = 0;
    int loads = 0;
    std::vector<Report> reports;
};

class LeaderboardTest : public SavedValueTesting::SavedValueTest {
  protected:
    // The queue and the utility's static state are cleared before the new client is set, so
    // nothing left over from an earlier test can reach it. The client itself already exists here,
    // because member initializers run before this body.
    LeaderboardTest() {
        Platform::MainThreadQueue::Clear();
        LeaderboardUtility::Reset();
        GS::GameServices::Set(client);
        Platform::MainThreadDispatcher::Instance();
        hearts = MakeSaved<DataManager::MoneyStoreObject>("Heart", 0.0);
        config = Platform::Assets::Create<Leaderboard::LeaderboardConfig>("LeaderboardConfig");
        config->androidLeaderboardId = "42";
    }
    // This body runs before the members are destroyed, so the queue is emptied while the client
    // that its actions point to is still alive.
    ~LeaderboardTest() override {
        LeaderboardUtility::Reset();
        GS::GameServices::Set(nullptr);
        Platform::MainThreadQueue::Clear();
        Platform::Application::Reset();
    }
    AutoSyncScore* MakeSync() {
        // Its fields are set before it becomes active, as the scene wiring does.
        Platform::GameObject* g = scene().CreateObject("AutoSyncScore");
        g->SetActive(false);
        auto* sync = g->AddComponent<AutoSyncScore>();
        sync->heartData = hearts;
        sync->leaderboardConfig = config;
        g->SetActive(true);
        return sync;
    }
    // Waits for an answer, whichever it is: the result is ignored, so a refused sign-in passes
    // here too. A failed ASSERT leaves only this helper, not the calling test.
    void SignIn() {
        bool answered = false;
        LeaderboardUtility::Authenticate([&](bool) { answered = true; });
        ASSERT_TRUE(RunUntil([&] { return answered; }, 10));
    }
    // Counts 60 frames to a second and rounds to the nearest frame, so 15 seconds are 900 frames.
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    std::vector<std::int64_t> Reported() const {
        std::vector<std::int64_t> out;
        for (const auto& r : client->reports) out.push_back(r.score);
        return out;
    }

    std::shared_ptr<FakeGameServices> client = std::make_shared<FakeGameServices>();
    DataManager::MoneyStoreObject* hearts = nullptr;
    Leaderboard::LeaderboardConfig* config = nullptr;
};

TEST_F(LeaderboardTest, HeartsAreReportedWhenTheyMoveByMoreThanTenWithin15Seconds) {
    hearts->SetMoney(100);
    MakeSync();
    // Long enough for two passes of 15 seconds, so the empty list shows that passes without a
    // sign-in send nothing.
    Seconds(30);
    EXPECT_TRUE(client->reports.empty()) << "nothing is reported before the first sign-in";
    SignIn();
    // The first report has to come within a few frames of the sign-in, long before another 15
    // seconds could pass.
    Frames(3);
    ASSERT_EQ(client->reports, (std::vector<FakeGameServices::Report>{{100, "42"}}));

    hearts->SetMoney(110);  // a difference of 10 is not more than 10
    // Two passes fit into 31 seconds, so the unchanged list means the difference was too small and
    // not that no pass came.
    Seconds(31);
    EXPECT_EQ(Reported(), (std::vector<std::int64_t>{100}));

    hearts->SetMoney(111);
    Seconds(15);
    EXPECT_EQ(Reported(), (std::vector<std::int64_t>{100, 111}));

    hearts->SetMoney(120.9);  // not yet 10 past 111: stays
    Seconds(15);
    // The difference is taken from the last reported 111 and not from the 120.9 that stayed
    // unreported: 130.9 - 111 = 19.9 is more than 10, and 130 goes out.
    hearts->SetMoney(130.9);  // truncated toward zero
    Seconds(15);
    EXPECT_EQ(Reported(), (std::vector<std::int64_t>{100, 111, 130}));
}

TEST_F(LeaderboardTest, HeartsOf120Point9AreReportedAs120) {
    // The first report has no earlier value to be measured against, and it is truncated like the
    // later ones.
    hearts->SetMoney(120.9);
    MakeSync();
    SignIn();
    Frames(3);
    EXPECT_EQ(Reported(), (std::vector<std::int64_t>{120}));
}

TEST_F(LeaderboardTest, TheFirstPassAfterSignInReportsOnceEvenWhenTheHeartsNeverMove) {
    // A player with 5 hearts that never move far must still be on the board (before, the hearts
    // at start counted as reported and nothing ever was).
    hearts->SetMoney(5);
    MakeSync();
    SignIn();
    // Several passes fit into a minute. After the first report the difference is 0, so the others
    // add nothing.
    Seconds(60);
    EXPECT_EQ(Reported(), (std::vector<std::int64_t>{5}));
}

TEST_F(LeaderboardTest, SignInRestoresTheHeartsFromTheBoardOnlyWhenTheBoardIsHigher) {
    struct Case {
        double local;
        std::optional<std::int64_t> board;
        double expected;
    };
    // The higher value wins: 50 against 400 becomes 400, and 500 against 400 stays 500. Without a
    // score on the board the local 70 is kept.
    const Case cases[] = {{50, 400, 400}, {500, 400, 500}, {70, std::nullopt, 70}};
    for (const Case& c : cases) {
        // Each case starts from reset utility state and with a new sync, so the sign-in of one
        // case does not carry over into the next.
        LeaderboardUtility::Reset();
        hearts->SetMoney(c.local);
        client->boardScore.reset();
        if (c.board) client->boardScore = GS::Score{*c.board, std::to_string(*c.board), 1};
        AutoSyncScore* sync = MakeSync();
        SignIn();
        Frames(3);
        EXPECT_DOUBLE_EQ(hearts->Money(), c.expected) << "local " << c.local;
        EXPECT_TRUE(logs.Contains("Start Check And Sync Score"));
        if (c.board) {
            // The expected text follows the log line letter by letter, with its odd spelling and
            // the space at its end, so a change to either has to be made in both.
            EXPECT_TRUE(logs.Contains("Done Check And Sync Score: " + std::to_string(*c.board) +
                                      " -- FormattNed Value:" + std::to_string(*c.board) + " "));
        }
        // The old sync gets a frame to go away, so that it does not touch the hearts of the next
        // case.
        Platform::Destroy(sync->gameObject());
        Frames(1);
    }
}

TEST_F(LeaderboardTest, AFailedReportKeepsTheLastValueSoTheNextPassReportsAgain) {
    hearts->SetMoney(200);
    AutoSyncScore* sync = MakeSync();
    // Set before the sign-in, because the client reads the outcome at the moment a report is made.
    client->reportSucceeds = false;
    SignIn();
    // Covers the pass right after the sign-in and the one 15 seconds later. Both try 200, as a
    // failure leaves no last value to compare with.
    Seconds(16);
    EXPECT_EQ(Reported(), (std::vector<std::int64_t>{200, 200}));
    EXPECT_FALSE(sync->LastReported().has_value());
    client->reportSucceeds = true;
    Seconds(15);
    EXPECT_EQ(Reported(), (std::vector<std::int64_t>{200, 200, 200}));
    EXPECT_EQ(sync->LastReported(), 200.0);
    // Two more passes with unmoved hearts: now that 200 counts as reported, the list stays at
    // three.
    Seconds(30);
    EXPECT_EQ(client->reports.size(), 3u);
}

TEST_F(LeaderboardTest, AFailedSignInLeavesSignedInFalseAndReportsNothing) {
    client->signInSucceeds = false;
    hearts->SetMoney(300);
    MakeSync();
    // Starts as true, so that a false afterwards can only have come from the callback.
    bool result = true;
    bool answered = false;
    int raised = 0;
    // Declared after the counter it refers to, so the subscription ends before the counter does.
    auto sub = LeaderboardUtility::OnSignedIn.SubscribeScoped([&] { ++raised; });
    LeaderboardUtility::Authenticate([&](bool ok) {
        result = ok;
        answered = true;
    });
    EXPECT_FALSE(answered) << "the answer comes in a later frame";
    Seconds(30);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(result);
    EXPECT_FALSE(LeaderboardUtility::SignedIn());
    // The signed-in event stays silent on failure, and neither a board load nor a report follows.
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(client->reports.empty());
    EXPECT_EQ(client->loads, 0);
}

TEST_F(LeaderboardTest, TheClientLogsItsOwnTracesOnlyInDevelopmentBuilds) {
    Platform::Application::SetDebugBuild(false);
    SignIn();
    EXPECT_FALSE(client->DebugLogging());
    // The build kind is switched between two sign-ins on the same client, so the second one has to
    // set the flag anew.
    Platform::Application::SetDebugBuild(true);
    SignIn();
    EXPECT_TRUE(client->DebugLogging());
}

TEST_F(LeaderboardTest, TheEntranceAsksForANameOnceThenSignsInAndShowsTheBoard) {
    auto* entrance = Platform::Assets::Create<Leaderboard::LeaderboardEntrance>("LeaderboardEntrance");
    entrance->leaderboardConfig = config;
    std::vector<std::string> shown;
    LeaderboardUtility::SetLeaderboardScreen([&](const std::string& id) { shown.push_back(id); });
    std::string suggested;
    std::function<void(const std::string&)> answer;
    // Keeps the callback instead of calling it, so the test chooses when the player answers and
    // can look at the state while the question is open.
    entrance->askPlayerName = [&](const std::string& s, std::function<void(const std::string&)> chosen) {
        suggested = s;
        answer = std::move(chosen);
    };
    // An empty name is what brings up the question; with the fake's default name the entrance
    // would sign in directly.
    client->name.clear();

    entrance->Open();
    ASSERT_TRUE(answer) << "the first sign-in asks for a name";
    EXPECT_EQ(suggested, GS::GameServices::SystemUserName());
    EXPECT_EQ(client->signIns, 0);
    answer("Meadow Fan");
    EXPECT_EQ(client->name, "Meadow Fan");
    // The sign-in answer waits in the main-thread queue, so the board appears only after frames
    // have run.
    Frames(2);
    EXPECT_EQ(shown, (std::vector<std::string>{"42"}));
    EXPECT_TRUE(LeaderboardUtility::SignedIn());

    // Signed in: shown at once, without a new sign-in or question.
    answer = nullptr;
    entrance->Open();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(client->signIns, 1);
    EXPECT_FALSE(answer);
}

TEST_F(LeaderboardTest, TheEntranceTellsThePlayerWhenSignInFails) {
    auto* entrance = Platform::Assets::Create<Leaderboard::LeaderboardEntrance>("LeaderboardEntrance");
    entrance->leaderboardConfig = config;
    int shown = 0, failed = 0;
    LeaderboardUtility::SetLeaderboardScreen([&](const std::string&) { ++shown; });
    entrance->onSignInFailed = [&] { ++failed; };
    client->signInSucceeds = false;
    entrance->Open();
    entrance->Open();  // a second press while the first is on its way does not sign in twice
    // No frame runs between the two presses, so the first answer is still queued at the second.
    // Both presses together give one sign-in and one failure notice.
    Frames(2);
    EXPECT_EQ(client->signIns, 1);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(failed, 1);
}

}  // namespace
