// The score server as a program: many clients at once, hostile requests, and a kill -9 in the
// middle of reports. Each test starts its own server on a free loopback port and its own file.
#include "scores/score_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "scores/http_score_store.h"
#include "scores/score_store.h"
#include "support/score_server_process.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace Scores;

// Gives each test its own directory and its own server process, so no score, rate bucket or log
// line carries over from one test to the next. The assertions inside the tests rely on that when
// they count log lines and board entries exactly.
class ScoreServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep two runs on one machine, or two tests run in
        // parallel as separate processes, out of each other's files. Process ids are reused, so a
        // directory left by an aborted run is cleared before the new one is made.
        dir = fs::temp_directory_path() / ("tm-score-server-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // These clients report made-up scores as fast as they can; the bound on what a report may
        // claim has tests of its own.
        server = std::make_unique<TestSupport::ScoreServerProcess>(
            TM_SCORES_EXE, (dir / "scores.db").string(), std::vector<std::string>{"--no-report-bound"});
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a
        // server that did not start.
        ASSERT_TRUE(server->Start(error)) << error;
    }
    void TearDown() override {
        // The process object is destroyed before the directory goes, so the database files are not
        // pulled away from under it.
        server.reset();
        fs::remove_all(dir);
    }
    // A plain HTTP client for tests that need to choose the exact body and headers, or to read the
    // bare status. The two timeouts turn a silent server into an empty result instead of a wait
    // without end.
    std::unique_ptr<httplib::Client> Raw() {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
        c->set_connection_timeout(std::chrono::seconds(5));
        c->set_read_timeout(std::chrono::seconds(10));
        return c;
    }
    // Builds a new store on each call, so threads that call it do not share a connection, and a
    // call made after a restart reads the server's current URL.
    HttpScoreStore Client() { return HttpScoreStore(server->Url()); }

    fs::path dir;
    std::unique_ptr<TestSupport::ScoreServerProcess> server;
};

// Runs 64 clients, each on a thread of its own, all reporting to board 77. Client i reports i *
// 100 + 1 to i * 100 + 5, so the ranges of two clients cannot overlap and the final board can be
// worked out in advance.
TEST_F(ScoreServerTest, FiftyClientsAtOnceAllSignInReportAndReadTheBoard) {
    constexpr int kClients = 64;
    constexpr int kReports = 5;
    std::vector<std::future<std::string>> done;
    for (int i = 0; i < kClients; ++i) {
        // The launch policy is needed: a deferred task would not start until get(), and wait_until
        // would report it as deferred rather than ready. The task returns its failure as text,
        // with an empty string for success, so the main thread can assert on it and show which
        // step went wrong.
        done.push_back(std::async(std::launch::async, [this, i]() -> std::string {
            HttpScoreStore client = Client();
            Session s;
            if (Outcome o = client.SignIn("Player " + std::to_string(i), "dev-" + std::to_string(i), s); !o)
                return "sign-in: " + o.message;
            for (int r = 1; r <= kReports; ++r) {
                std::int64_t best = 0;
                if (Outcome o = client.Report(s.token, 77, i * 100 + r, best); !o)
                    return "report: " + o.message;
                // A client's scores rise with each report, so the best that comes back must be the
                // one just sent: client 7 sees 701, then 702, up to 705. Another value would mean
                // that reports of different players got mixed.
                if (best != i * 100 + r) return "best " + std::to_string(best);
            }
            std::vector<Entry> top;
            // Just the success of the read is checked here. The other clients are still reporting,
            // so the content of the board is not settled yet.
            if (Outcome o = client.Top(77, 10, top); !o) return "top: " + o.message;
            return {};
        }));
    }
    // Bounded: a server that stops answering fails here instead of hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The deadline is one point in time shared by all the futures, so the waits together are held
    // to 60 seconds, not 60 seconds for each client.
    for (auto& f : done) {
        ASSERT_EQ(f.wait_until(deadline), std::future_status::ready) << "a client is still waiting";
        EXPECT_EQ(f.get(), "");
    }
    HttpScoreStore client = Client();
    std::vector<Entry> top;
    ASSERT_TRUE(client.Top(77, 100, top));
    // The request asks for 100 entries, more than there are players. Getting exactly 64 shows that
    // each player has one entry although each reported five times.
    ASSERT_EQ(top.size(), static_cast<std::size_t>(kClients));
    // The highest entry is client 63's last report, 63 * 100 + 5 = 6305; the lowest is client 0's
    // last report, 5.
    EXPECT_EQ(top.front().value, (kClients - 1) * 100 + kReports);
    EXPECT_EQ(top.back().value, kReports);
    // One log line per request, at info level.
    const std::string log = server->Log();
    std::size_t lines = 0;
    // Each search resumes one character past the last match, or it would find the same line again.
    // The expected total is 64 * 5 = 320.
    for (std::size_t at = log.find("[info] POST /boards/77/scores 200"); at != std::string::npos;
         at = log.find("[info] POST /boards/77/scores 200", at + 1))
        ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(kClients * kReports));
}

// Puts two known scores on board 5, sends a list of bad requests one after another, then checks
// that the board still reads as it did. The first half shows that each request is refused, the
// second that a refusal has no side effect.
TEST_F(ScoreServerTest, HostileRequestsAreRefusedWith4xxAndLoseNothing) {
    HttpScoreStore client = Client();
    Session anna, ben;
    ASSERT_TRUE(client.SignIn("Anna", "anna-device", anna));
    ASSERT_TRUE(client.SignIn("Ben", "ben-device", ben));
    std::int64_t best = 0;
    ASSERT_TRUE(client.Report(anna.token, 5, 300, best));
    ASSERT_TRUE(client.Report(ben.token, 5, 200, best));

    auto raw = Raw();
    const httplib::Headers annaAuth{{"Authorization", "Bearer " + anna.token}};
    // Each case holds a callable rather than a result, so a request goes out when the loop reaches
    // it and a failure can be tied to its label. The lambdas capture by reference, so the client,
    // the headers and the sessions must outlive the loop.
    struct Case {
        const char* what;
        std::function<httplib::Result()> send;
    };
    // The name alone is 65536 bytes, so the JSON around it takes the body past 64 KiB.
    const std::string big(64 * 1024, 'x');
    const Case cases[] = {
        {"oversized body",
         [&] {
             return raw->Post("/signin", json{{"name", big}, {"device", "d"}}.dump(), "application/json");
         }},
        {"bad JSON", [&] { return raw->Post("/signin", "{\"name\": \"Eve\", ", "application/json"); }},
        {"JSON that is not an object", [&] { return raw->Post("/signin", "[1,2,3]", "application/json"); }},
        {"missing device", [&] { return raw->Post("/signin", R"({"name":"Eve"})", "application/json"); }},
        {"non-UTF-8 name",
         [&] {
             // The bytes 0xff and 0xfe cannot occur in UTF-8. The body is written by hand because
             // the JSON library's dump() throws on such a string by default, and the request would
             // not be sent.
             return raw->Post("/signin", "{\"name\":\"Ev\xff\xfe\",\"device\":\"e\"}", "application/json");
         }},
        {"escaped lone surrogate",
         [&] { return raw->Post("/signin", R"({"name":"\ud800","device":"e"})", "application/json"); }},
        {"name too long",
         [&] {
             return raw->Post("/signin", json{{"name", std::string(40, 'a')}, {"device", "e"}}.dump(),
                              "application/json");
         }},
        {"SQL in the device id",
         [&] {
             return raw->Post("/signin", R"({"name":"Eve","device":"x' OR '1'='1"})", "application/json");
         }},
        {"no token",
         [&] { return raw->Post("/boards/5/scores", R"({"score":999999})", "application/json"); }},
        {"wrong token",
         [&] {
             return raw->Post("/boards/5/scores", {{"Authorization", "Bearer " + std::string(64, 'f')}},
                              R"({"score":999999})", "application/json");
         }},
        {"SQL as the token",
         [&] {
             return raw->Post("/boards/5/scores", {{"Authorization", "Bearer ' OR 1=1 --"}},
                              R"({"score":999999})", "application/json");
         }},
        {"a token reporting for another player",
         [&] {
             // The token is Anna's and the player id in the body is Ben's. The report must be
             // refused, not stored for either of them; the checks of 300 and 200 at the end cover
             // both.
             return raw->Post("/boards/5/scores", annaAuth,
                              json{{"score", 999999}, {"player", ben.playerId}}.dump(), "application/json");
         }},
        {"negative score",
         [&] { return raw->Post("/boards/5/scores", annaAuth, R"({"score":-5})", "application/json"); }},
        {"huge score",
         [&] {
             // This is 2^64 - 1, the largest unsigned 64-bit value. Converted to a signed 64-bit
             // integer it would turn into -1, so it has to be refused before such a conversion.
             return raw->Post("/boards/5/scores", annaAuth, R"({"score":18446744073709551615})",
                              "application/json");
         }},
        {"beyond exact doubles",
         [&] {
             // This is 2^53. From here on doubles cannot tell neighbouring integers apart: 2^53 +
             // 1 rounds to the same value.
             return raw->Post("/boards/5/scores", annaAuth, R"({"score":9007199254740992})",
                              "application/json");
         }},
        {"fractional score",
         [&] { return raw->Post("/boards/5/scores", annaAuth, R"({"score":120.9})", "application/json"); }},
        {"score as text",
         [&] { return raw->Post("/boards/5/scores", annaAuth, R"({"score":"999"})", "application/json"); }},
        {"board past 64 bits",
         [&] {
             // The board number is about 10^20, while an unsigned 64-bit integer ends near 1.8 *
             // 10^19. It must be refused, not wrapped round to some other board.
             return raw->Post("/boards/99999999999999999999/scores", annaAuth, R"({"score":1})",
                              "application/json");
         }},
        {"board that is not a number", [&] { return raw->Get("/boards/1%3BDROP/top"); }},
        {"count too large", [&] { return raw->Get("/boards/5/top?count=100000"); }},
        {"count not a number", [&] { return raw->Get("/boards/5/top?count=1;DROP"); }},
        {"around without a token", [&] { return raw->Get("/boards/5/around"); }},
        {"unknown route", [&] { return raw->Get("/admin"); }},
    };
    for (const Case& c : cases) {
        httplib::Result r = c.send();
        // The result is empty when no HTTP answer came, as when the connection drops because the
        // server died. The check is fatal because the next lines read through the result.
        ASSERT_TRUE(r) << c.what << ": no answer";
        EXPECT_GE(r->status, 400) << c.what;
        EXPECT_LT(r->status, 500) << c.what;
        // With false as the last argument a parse failure gives a discarded value instead of an
        // exception. That value is not an object, so an answer that is not JSON fails the next
        // check with its body shown.
        const json body = json::parse(r->body, nullptr, false);
        EXPECT_TRUE(body.is_object() && body.contains("error")) << c.what << ": " << r->body;
    }
    // Nothing was lost or changed, and the server still answers.
    std::vector<Entry> top;
    ASSERT_TRUE(client.Top(5, 10, top));
    // Two entries, as before the loop: no refused report added a row, and the scores of 999999 did
    // not replace Anna's 300 or Ben's 200.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "Anna");
    EXPECT_EQ(top[0].value, 300);
    EXPECT_EQ(top[1].value, 200);
    Entry own;
    ASSERT_TRUE(client.LoadOwn(ben.token, 5, own));
    EXPECT_EQ(own.value, 200);
    EXPECT_TRUE(server->Running());
}

// Eight threads report to board 9 until the server is killed under them, and the test keeps what
// each was told had been stored. After a restart on the same database file, each player's score
// must be at least that.
TEST_F(ScoreServerTest, EveryAcknowledgedReportSurvivesAKill9) {
    constexpr int kClients = 8;
    std::vector<Session> sessions(kClients);
    {
        // Everyone signs in before the threads start. From then on the sessions are just read, so
        // the threads need no lock for them, and the same tokens serve again after the restart.
        HttpScoreStore client = Client();
        for (int i = 0; i < kClients; ++i)
            ASSERT_TRUE(client.SignIn("K" + std::to_string(i), "kill-" + std::to_string(i), sessions[i]));
    }
    std::mutex mutex;
    std::condition_variable enough;
    std::map<std::int64_t, std::int64_t> acknowledged;  // player → best acknowledged score
    int acks = 0;
    // Atomic because the reporters read it in their loop condition without holding the mutex.
    std::atomic<bool> stop{false};
    std::vector<std::thread> reporters;
    // A copy taken before the threads start, so they do not touch the server object while the main
    // thread kills the process.
    const std::string url = server->Url();
    for (int i = 0; i < kClients; ++i) {
        reporters.emplace_back([&, i] {
            // Short timeouts let a reporter that is caught in the middle of a request give up
            // within seconds, so the joins below do not take long.
            HttpScoreStore client(url, HttpScoreStore::Timeouts{std::chrono::milliseconds(1000),
                                                                std::chrono::milliseconds(2000)});
            for (std::int64_t score = 1; !stop; ++score) {
                std::int64_t best = 0;
                if (!client.Report(sessions[i].token, 9, score, best)) break;  // the server is gone
                // Runs after the answer has arrived, so the map holds nothing the server did not
                // acknowledge. The lock covers the map and the counter together.
                std::lock_guard<std::mutex> lock(mutex);
                acknowledged[sessions[i].playerId] = best;
                ++acks;
                enough.notify_all();
            }
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits until there are 200 acknowledgements, about 25 for each client on average, so the
        // kill lands in a steady stream of writes. The wait releases the mutex, which lets the
        // reporters record their answers meanwhile.
        ASSERT_TRUE(enough.wait_for(lock, std::chrono::seconds(60), [&] { return acks >= 200; }));
    }
    server->Kill9();  // while the reporters are still sending
    stop = true;
    // Once all the threads are joined, the map can be read below without the mutex.
    for (auto& t : reporters) t.join();

    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
    HttpScoreStore client = Client();
    for (const Session& s : sessions) {
        Entry own;
        ASSERT_TRUE(client.LoadOwn(s.token, 9, own)) << s.name;
        // At least, not equal: the kill can fall between storing a report and answering it. If a
        // client was told 30 and its report of 31 was stored without an answer, 31 is a correct
        // result here, but 29 is a loss.
        EXPECT_GE(own.value, acknowledged[s.playerId]) << s.name << " lost an acknowledged report";
    }
}

TEST_F(ScoreServerTest, AnUnreachableServerReadsAsUnavailable) {
    // The URL is read while the server runs; after the kill it names a port where that process no
    // longer listens. Both a write and a read must then report Unavailable, not a refusal of the
    // request.
    const std::string url = server->Url();
    server->Kill9();
    HttpScoreStore client(
        url, HttpScoreStore::Timeouts{std::chrono::milliseconds(500), std::chrono::milliseconds(500)});
    Session s;
    EXPECT_EQ(client.SignIn("Anna", "a", s).status, Status::Unavailable);
    std::vector<Entry> top;
    EXPECT_EQ(client.Top(1, 10, top).status, Status::Unavailable);
}

// What systemd sends to stop the service: the program ends by itself with 0, says so, and leaves
// a closed database (its write-ahead log folded in) that holds every answered report.
TEST_F(ScoreServerTest, HangUpIsIgnoredAndTerminateEndsCleanlyClosingTheDatabase) {
    HttpScoreStore client = Client();
    Session s;
    ASSERT_TRUE(client.SignIn("Anna", "anna", s));
    std::int64_t best = 0;
    ASSERT_TRUE(client.Report(s.token, 5, 1234, best));
    // The log file must exist at this point, or its absence after the stop would prove nothing.
    EXPECT_TRUE(fs::exists(dir / "scores.db-wal"));
    // A hang-up reloads nothing and ends nothing: the log says so (its line is the server's
    // answer to the signal, so waiting for it needs no sleep) and the server still answers.
    server->Signal(SIGHUP);
    // The wait ends at the log line or after ten seconds, whichever is first. The check that
    // follows decides, so a timeout shows up as a failure with the log printed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server->Log().find("nothing to reload") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_NE(server->Log().find("signal 1: nothing to reload; a restart reads new settings"),
              std::string::npos)
        << server->Log();
    // The default action of SIGHUP is to end the process, so an answer here shows that the server
    // handles the signal and goes on serving.
    auto health = Raw()->Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);

    EXPECT_EQ(server->Stop(), 0) << server->Log();
    // Read after Stop() has returned the exit code, so that the closing lines are included.
    const std::string log = server->Log();
    EXPECT_NE(log.find("stopping once the requests in flight are answered"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped: 1 players, 1 scores in"), std::string::npos) << log;
    EXPECT_NE(log.find("database closed"), std::string::npos) << log;
    // SQLite removes the write-ahead log when the last connection closes properly. A file left
    // behind would mean that the process ended with the database still open.
    EXPECT_FALSE(fs::exists(dir / "scores.db-wal")) << "the database was left open";

    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
    Entry own;
    // The token was issued before the stop, so this also shows that sessions outlast a restart
    // along with the scores.
    ASSERT_TRUE(Client().LoadOwn(s.token, 5, own));
    EXPECT_EQ(own.value, 1234);
}

}  // namespace

namespace {

// The table pins down where a word ends. Digits, spaces and underscores end it, so "admin2" and
// "xX_ADMIN_Xx" are caught. Letters do not, so "Badminton" passes although it contains "admin",
// and so does "adminЁ", which shows that letters outside ASCII count too. An empty string stands
// for no match.
TEST(BlockedNamesTest, ANameHoldingABlockedWordInAnyCaseIsCaughtAndOnlyThen) {
    const std::vector<std::string> words{"admin", "tile boss"};
    const std::pair<const char*, const char*> cases[] = {
        {"Admin", "admin"},      {"xX_ADMIN_Xx", "admin"},
        {"admin2", "admin"},     {"the Tile Boss", "tile boss"},
        {"Badminton", ""},       {"Anna", ""},
        {"Ёжик admin", "admin"}, {"adminЁ", ""},
    };
    for (const auto& [name, word] : cases) EXPECT_EQ(BlockedWordIn(name, words), word) << name;
}

TEST(BlockedNamesTest, TheServerRefusesBlockedNamesFromItsListAndTheOperatorsFile) {
    const fs::path dir = fs::temp_directory_path() / ("tm-blocked-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The inner block closes the stream, so the words are on disk before the server starts and
        // reads the file.
        std::ofstream words(dir / "blocked.txt");
        // The word is padded and capitalised on purpose. The server must still refuse "grumpy cat"
        // and log the word as "grumpy", so the spaces are cut and the case is folded. The blank
        // line must not turn into a word that blocks every name.
        words << "# words of our own\n\n  Grumpy  \n";
    }
    TestSupport::ScoreServerProcess server(TM_SCORES_EXE, (dir / "scores.db").string(),
                                           {"--blocked-names", (dir / "blocked.txt").string()});
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    HttpScoreStore client(server.Url());
    Session s;
    // The first name is caught by the file. The second is not in the file, so it has to come from
    // the server's own list, which shows that the file adds to that list and does not replace it.
    for (const char* name : {"grumpy cat", "Moderator"}) {
        const Outcome o = client.SignIn(name, "blocked-device", s);
        EXPECT_EQ(o.status, Status::BadRequest) << name;
        EXPECT_EQ(o.message, "this name is not allowed") << name;
    }
    // The same device gets in under another name, so a refusal does not lock the device out.
    EXPECT_TRUE(client.SignIn("Happy cat", "blocked-device", s));
    EXPECT_NE(server.Log().find("the name holds the blocked word \"grumpy\""), std::string::npos)
        << server.Log();

    // A list that was asked for but cannot be read must stop the start. Running on without it
    // would let through names the operator meant to block.
    TestSupport::ScoreServerProcess missing(TM_SCORES_EXE, (dir / "other.db").string(),
                                            {"--blocked-names", (dir / "none.txt").string()});
    EXPECT_FALSE(missing.Start(error, std::chrono::seconds(10)));
    EXPECT_NE(error.find("cannot read the blocked names"), std::string::npos) << error;
    fs::remove_all(dir);
}

// The server as an operator starts it: the bound reckoned from the game's own tables (140 hearts
// a second), a margin of 100.
TEST(ScoreServerBoundTest, AReportOverTheBoundIsA409ThatKeepsNothingAndLogsOneLine) {
    const fs::path dir = fs::temp_directory_path() / ("tm-bound-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    TestSupport::ScoreServerProcess server(TM_SCORES_EXE, (dir / "scores.db").string(),
                                           {"--report-margin", "100"});
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    EXPECT_NE(server.Log().find("reports held to 140 hearts a second since the last plus 100"),
              std::string::npos)
        << server.Log();
    HttpScoreStore client(server.Url());
    Session s;
    ASSERT_TRUE(client.SignIn("Anna", "bound-device", s));
    std::int64_t best = 0;
    // A score of 100 fits within the margin of 100 even if no time at all has passed since the
    // sign-in, so this does not depend on how fast the test runs.
    ASSERT_TRUE(client.Report(s.token, 1, 100, best));

    auto raw = httplib::Client("127.0.0.1", server.Port());
    const httplib::Headers auth{{"Authorization", "Bearer " + s.token}};
    // At 140 a second a score of 5000000 takes almost ten hours to reach, so no delay in the test
    // could make it allowed. The raw client is used to see the status and the error text
    // themselves.
    const auto refused = raw.Post("/boards/1/scores", auth, R"({"score":5000000})", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 409);
    const json body = json::parse(refused->body, nullptr, false);
    ASSERT_TRUE(body.is_object() && body.contains("error")) << refused->body;
    EXPECT_NE(
        body["error"].get<std::string>().find("a score of 5000000 is more than can be reached since the "
                                              "last report (100)"),
        std::string::npos)
        << refused->body;
    Entry own;
    ASSERT_TRUE(client.LoadOwn(s.token, 1, own));
    EXPECT_EQ(own.value, 100) << "the refusal kept nothing";
    // One line for the refusal, with its reason, and nothing else about it.
    const std::string log = server.Log();
    std::size_t lines = 0;
    // Counts how often the number appears in the log. One hit means that the refusal was logged
    // once and that its line names the score once.
    for (std::size_t at = log.find("5000000"); at != std::string::npos; at = log.find("5000000", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_NE(log.find("POST /boards/1/scores 409"), std::string::npos) << log;

    // Off, the same jump is taken; without the tables to reckon from, the server does not start.
    TestSupport::ScoreServerProcess unbounded(TM_SCORES_EXE, (dir / "open.db").string(),
                                              {"--no-report-bound"});
    ASSERT_TRUE(unbounded.Start(error)) << error;
    HttpScoreStore open(unbounded.Url());
    // This server has a database of its own, so the player signs in afresh and the session is
    // overwritten; the token from the first server is not used past this point.
    ASSERT_TRUE(open.SignIn("Anna", "bound-device", s));
    EXPECT_TRUE(open.Report(s.token, 1, 5000000, best));
    TestSupport::ScoreServerProcess blind(TM_SCORES_EXE, (dir / "blind.db").string(),
                                          {"--content", (dir / "no-content").string()});
    EXPECT_FALSE(blind.Start(error, std::chrono::seconds(10)));
    // The exit code tells a deliberate refusal to start from a crash or a kill.
    EXPECT_EQ(blind.ExitCode(), 2);
    EXPECT_NE(blind.Log().find("cannot reckon the bound on reports from"), std::string::npos) << blind.Log();
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A count in Prometheus text: the value of the first line starting with `series`, or -1.
long long Series(const std::string& text, const std::string& series) {
    // The space added after the name keeps a series from matching a longer one that begins the
    // same way. The value starts one character past that space, and atoll stops at the end of the
    // line. A missing series gives -1, which differs from a real count of 0; the expected zeros
    // below depend on that.
    const auto at = text.find(series + " ");
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + series.size() + 1);
}

TEST(ScoreServerMetricsTest, MetricsCountRequestsByRouteAndStatusOnlyWhenAskedFor) {
    const fs::path dir = fs::temp_directory_path() / ("tm-metrics-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // Started without options to see the default. The inner block ends this server before the
        // one with metrics starts.
        TestSupport::ScoreServerProcess quiet(TM_SCORES_EXE, (dir / "quiet.db").string());
        std::string error;
        ASSERT_TRUE(quiet.Start(error)) << error;
        httplib::Client raw("127.0.0.1", quiet.Port());
        auto r = raw.Get("/metrics");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << "off unless asked for";
    }
    TestSupport::ScoreServerProcess server(TM_SCORES_EXE, (dir / "scores.db").string(), {"--metrics"});
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    HttpScoreStore client(server.Url());
    Session s;
    ASSERT_TRUE(client.SignIn("Anna", "metrics-a", s));
    std::int64_t best = 0;
    ASSERT_TRUE(client.Report(s.token, 12, 40, best));
    // The reports go to boards 12 and 13 but are expected under one series with a count of 2. The
    // route is labelled by its pattern, so the number of series does not grow with the number of
    // boards.
    ASSERT_TRUE(client.Report(s.token, 13, 41, best));
    // Refused, so it counts under status 400 and leaves the count for status 200 at 2.
    EXPECT_EQ(client.Report(s.token, 12, -5, best).status, Status::BadRequest);
    httplib::Client raw("127.0.0.1", server.Port());
    // An unknown path is expected under "GET other", not under its own name, so made-up paths
    // cannot add series without end.
    ASSERT_TRUE(raw.Get("/nowhere"));
    auto r = raw.Get("/metrics");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // Searching backwards from position 0 can match just at the start, so this is a prefix test
    // that allows parameters after the type.
    EXPECT_EQ(r->get_header_value("Content-Type").rfind("text/plain", 0), 0u);
    const std::string& m = r->body;
    const std::pair<const char*, long long> expected[] = {
        {R"(tm_scores_requests_total{route="POST /signin",status="200"})", 1},
        {R"(tm_scores_requests_total{route="POST /boards/{board}/scores",status="200"})", 2},
        {R"(tm_scores_requests_total{route="POST /boards/{board}/scores",status="400"})", 1},
        {R"(tm_scores_requests_total{route="GET other",status="404"})", 1},
        {"tm_scores_database_errors_total", 0},
        {"tm_scores_db_pool_size", 0},
    };
    for (const auto& [series, n] : expected) EXPECT_EQ(Series(m, series), n) << series << "\n" << m;
    // Every answer before this one is in the histogram, and its buckets add up.
    const long long count = Series(m, "tm_scores_request_duration_seconds_count");
    // The test itself has made five requests by now: one sign-in, three reports and one unknown
    // path. The check is for at least five, which leaves room for requests it did not send itself.
    EXPECT_GE(count, 5);
    // Histogram buckets in this format are cumulative, so the one without an upper limit must
    // equal the total count.
    EXPECT_EQ(Series(m, R"(tm_scores_request_duration_seconds_bucket{le="+Inf"})"), count);
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(ScoreServerRateTest, OverARateIsA429WithRetryAfterAndEachPlayerAndAddressHasItsOwnBucket) {
    const fs::path dir = fs::temp_directory_path() / ("tm-rates-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    TestSupport::ScoreServerProcess server(
        TM_SCORES_EXE, (dir / "scores.db").string(),
        {"--signin-rate", "3", "--report-rate", "2", "--address-report-rate", "5", "--forwarded-for"});
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    httplib::Client raw("127.0.0.1", server.Port());
    auto signIn = [&](const std::string& device, const std::string& from) {
        // Two addresses are sent, with the one under test last. The first stays the same in every
        // sign-in, yet a new last address gets a fresh bucket, so the server must go by the last
        // one.
        return raw.Post("/signin", {{"X-Forwarded-For", "10.0.0.9, " + from}},
                        R"({"name":"R","device":")" + device + R"("})", "application/json");
    };
    auto report = [&](const std::string& token, const std::string& from, int score) {
        return raw.Post("/boards/3/scores", {{"Authorization", "Bearer " + token}, {"X-Forwarded-For", from}},
                        R"({"score":)" + std::to_string(score) + "}", "application/json");
    };
    std::vector<std::string> tokens;
    // Three sign-ins use up the address's allowance of three. Their tokens are kept as three
    // separate players for the report limits below.
    for (int i = 0; i < 3; ++i) {
        auto r = signIn("rate-" + std::to_string(i), "192.0.2.1");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        tokens.push_back(nlohmann::json::parse(r->body)["token"].get<std::string>());
    }
    {
        auto r = signIn("rate-3", "192.0.2.1");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 429);
        // A third of a minute until the bucket holds one sign-in again.
        EXPECT_EQ(r->get_header_value("Retry-After"), "20");
        auto other = signIn("rate-3", "192.0.2.2");  // another address has its own bucket
        ASSERT_TRUE(other);
        EXPECT_EQ(other->status, 200);
    }
    // Two reports a minute per player, five per address (a refused one counts for the address).
    struct Case {
        int who;
        const char* from;
        int status;
    };
    // Player 0's third report breaks the limit of two per player, and still counts for the
    // address. With player 1's two, the address has then used its five, so player 2 is refused on
    // a first report. The same player gets through from another address, which shows that the
    // address was the reason.
    const Case cases[] = {{0, "198.51.100.7", 200}, {0, "198.51.100.7", 200}, {0, "198.51.100.7", 429},
                          {1, "198.51.100.7", 200}, {1, "198.51.100.7", 200}, {2, "198.51.100.7", 429},
                          {2, "198.51.100.8", 200}};
    // Raised before each report, so the scores sent are 2, 3, 4 and so on. Player 0 has 2 and 3
    // accepted and 4 refused, which is why the best read back at the end is 3.
    int score = 1;
    for (const Case& c : cases) {
        auto r = report(tokens[static_cast<std::size_t>(c.who)], c.from, ++score);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << "player " << c.who << ", report " << score << ": " << r->body;
        if (c.status == 429) {
            // atoi gives 0 for an empty string, so this fails both when the header is missing and
            // when it holds no positive number.
            EXPECT_GT(std::atoi(r->get_header_value("Retry-After").c_str()), 0);
        }
    }
    // The refused reports changed nothing: the best is the last one acknowledged.
    HttpScoreStore client(server.Url());
    Entry own;
    ASSERT_TRUE(client.LoadOwn(tokens[0], 3, own));
    EXPECT_EQ(own.value, 3);
    EXPECT_NE(server.Log().find("429"), std::string::npos);
    EXPECT_NE(server.Log().find("too many reports for this player"), std::string::npos) << server.Log();
    fs::remove_all(dir);
}

}  // namespace
