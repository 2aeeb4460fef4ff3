// The score server against cheap attacks: slow and silent crowds, requests too large in every
// way, a database it cannot write. Each test starts its own server on a free loopback port;
// waits are polls with deadlines.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "scores/score_server.h"
#include "scores/sqlite_score_store.h"
#include "support/score_server_process.h"

namespace {

namespace fs = std::filesystem;
using namespace Scores;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Returns a folder that exists and is empty, even if an earlier run left one under the same name.
// Removing it again is up to the caller.
fs::path TestDir() {
    const fs::path dir =
        fs::temp_directory_path() / ("tm-score-limits-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Returns -1 on failure; otherwise the caller owns the descriptor and must close it. Success only
// means the system completed the handshake: the server may not have accepted the connection yet.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the server closed: what it answered is still there to read
        sent += static_cast<std::size_t>(n);
    }
}

// `closed` tells an ended connection from a deadline that ran out, as `bytes` alone would look the
// same in both cases.
struct Received {
    std::string bytes;
    bool closed = false;  // the server ended the connection
};

// Reads until the server closes, until `enough` says so, or until the deadline.
Received ReadFrom(int fd, Clock::time_point deadline, const std::function<bool(const std::string&)>& enough) {
    Received r;
    // The check comes before the first wait, so no time is lost once there is enough. With a null
    // `enough`, only the close or the deadline ends the reading, which is how the tests watch for
    // a hang-up.
    while (!(enough && enough(r.bytes))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A reset counts as closed just as an orderly end does; in both cases nothing more will
        // come.
        if (n <= 0) {
            r.closed = true;
            break;
        }
        r.bytes.append(buf, static_cast<std::size_t>(n));
    }
    return r;
}

// Whether the bytes hold one whole answer (a Content-Length body after the header).
bool WholeAnswer(const std::string& in) {
    const auto end = in.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const auto cl = in.find("Content-Length: ");
    // One comparison covers two cases: a missing header gives npos, which is larger than any
    // `end`, and a match beyond `end` is part of the body. Both count as length 0. The name is 16
    // characters long with its colon and space. With `end` at 60 and a length of 15, the answer is
    // whole at 60 + 4 + 15 = 79 bytes.
    const std::size_t length = cl < end ? std::stoul(in.substr(cl + 16)) : 0;
    return in.size() >= end + 4 + length;
}

// Every log line of a refusal or a failure names its reason after the time.
void ExpectEveryRefusalHasAReason(const std::string& log) {
    // " 503 12ms" is a refusal and " 503 12ms: disk is full" is one with its reason, while " 200
    // 3ms" matches neither. The second pattern only adds the colon and some text, so whatever it
    // accepts the first one finds too.
    static const std::regex kStatus(R"( [45]\d\d \d+ms)");
    static const std::regex kWithReason(R"( [45]\d\d \d+ms: \S)");
    std::istringstream lines(log);
    int refusals = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_search(line, kStatus)) continue;
        ++refusals;
        EXPECT_TRUE(std::regex_search(line, kWithReason)) << line;
    }
    // Without this, a log with no refusals in it would pass having checked nothing.
    EXPECT_GT(refusals, 0) << log;
}

// Lifts the soft limit to the hard one, which needs no special rights. Call it before Start: child
// processes inherit the limit, and both ends of the connections need descriptors.
void RaiseOpenFileLimit() {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

class ScoreServerLimitsTest : public ::testing::Test {
  protected:
    void SetUp() override { dir = TestDir(); }
    void TearDown() override {
        // A failed Connect leaves a -1 in the list, hence the check.
        for (int fd : sockets)
            if (fd >= 0) ::close(fd);
        server.reset();
        fs::remove_all(dir);
    }
    void Start(std::vector<std::string> args) {
        server = std::make_unique<TestSupport::ScoreServerProcess>(
            TM_SCORES_EXE, (dir / "scores.db").string(), std::move(args));
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
    }
    // Milliseconds one /health on a fresh connection takes; fails the test when it is not a 200.
    long long HealthMs() {
        // The clock starts before the connection is made, so time spent waiting to be accepted
        // counts as well. The 5 second timeouts keep a stuck server from holding up the test.
        const auto start = Clock::now();
        httplib::Client c("127.0.0.1", server->Port());
        c.set_connection_timeout(5s);
        c.set_read_timeout(5s);
        auto r = c.Get("/health");
        EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    // True once the server has ended connection `i`. Readable alone is not enough, because an
    // answer may be waiting. One call takes up to 512 of those bytes and says "open"; a later call
    // then finds the close behind them. A refusal followed by a hang-up can therefore need two
    // calls.
    bool IsClosed(std::size_t i, int waitMs) {
        pollfd p{sockets[i], POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return false;
        char buf[512];
        const ssize_t n = ::recv(sockets[i], buf, sizeof buf, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN);
    }

    fs::path dir;
    std::unique_ptr<TestSupport::ScoreServerProcess> server;
    // Every descriptor a test puts here is closed in TearDown, so a test must not close one
    // itself: the number could by then belong to something else.
    std::vector<int> sockets;
};

// Loaded two-core machines answer a /health in milliseconds; this bound only catches a server
// whose workers are all taken.
constexpr long long kHealthBoundMs = 2000;

TEST_F(ScoreServerLimitsTest, ClientsDribblingHeaderBytesAreClosedAtTheRequestDeadlineWhileHealthAnswers) {
    Start({"--request-timeout", "500"});
    constexpr int kSlow = 200;
    for (int i = 0; i < kSlow; ++i) {
        sockets.push_back(Connect(server->Port()));
        ASSERT_GE(sockets.back(), 0);
    }
    // Holds no blank line, not even where the end runs into the beginning again, so the request
    // never completes however often the bytes go round.
    const std::string dribble = "GET /health HTTP/1.1\r\nX-Slow: " + std::string(4000, 'a');
    std::vector<bool> closed(kSlow, false);
    int open = kSlow;
    long long worstHealth = 0;
    // Each round gives every client another byte, far faster than any per-read timeout: only a
    // deadline over the whole request ends them.
    const auto deadline = Clock::now() + 20s;
    // All clients get the same byte in a round. The loop ends once the server has closed every one
    // of them, or after 20 seconds, when `open` tells how many were left.
    for (std::size_t at = 0; open > 0 && Clock::now() < deadline; at = (at + 1) % dribble.size()) {
        for (int i = 0; i < kSlow; ++i)
            if (!closed[i]) ::send(sockets[i], dribble.data() + at, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        // A health check in each round, while the slow clients are still connected; the worst of
        // them is held against the bound at the end.
        worstHealth = std::max(worstHealth, HealthMs());
        // Rebuilt each round from the clients still open. The poll returns as soon as one of them
        // has something to read, or after 50 ms, so the loop neither spins nor stalls.
        std::vector<pollfd> fds;
        for (int i = 0; i < kSlow; ++i)
            if (!closed[i]) fds.push_back({sockets[i], POLLIN, 0});
        ::poll(fds.data(), fds.size(), 50);
        for (int i = 0; i < kSlow; ++i)
            if (!closed[i] && IsClosed(static_cast<std::size_t>(i), 0)) {
                closed[i] = true;
                --open;
            }
    }
    EXPECT_EQ(open, 0) << "slow clients still held open";
    EXPECT_LT(worstHealth, kHealthBoundMs);
    const std::string log = server->Log();
    EXPECT_NE(log.find("408"), std::string::npos) << log;
    EXPECT_NE(log.find("not complete within 500ms"), std::string::npos) << log;
}

TEST_F(ScoreServerLimitsTest, NearTheConnectionCapTheLongestIdleAreClosedFirstAndHealthStillAnswers) {
    RaiseOpenFileLimit();
    // 200 more connections than the cap, so the server cannot keep them all.
    constexpr std::size_t kCap = 1000, kIdle = 1200;
    // The idle timeout is a whole minute, so connections that vanish during the test were closed
    // because of the cap and not because of their age.
    Start({"--max-connections", std::to_string(kCap), "--idle-timeout", "60000"});
    for (std::size_t i = 0; i < kIdle; ++i) {
        sockets.push_back(Connect(server->Port()));
        ASSERT_GE(sockets.back(), 0) << "connection " << i;
    }
    long long worstHealth = 0;
    // Each check needs a new connection while the server is crowded, so room has to be made for
    // it.
    for (int i = 0; i < 20; ++i) worstHealth = std::max(worstHealth, HealthMs());
    EXPECT_LT(worstHealth, kHealthBoundMs);
    // The first ones in are the first out; the newest are kept.
    EXPECT_TRUE(IsClosed(0, 5000));
    // The newest connection is looked at without waiting: after the 20 checks above, a server that
    // had dropped it would have had time to do so.
    EXPECT_FALSE(IsClosed(kIdle - 1, 0));
    std::size_t stillOpen = 0;
    for (std::size_t i = 0; i < kIdle; ++i) stillOpen += IsClosed(i, 0) ? 0 : 1;
    EXPECT_LE(stillOpen, kCap);
    // The lower bound stops a server from passing by throwing nearly everyone out: more than 500
    // of the 1200 must still be connected.
    EXPECT_GT(stillOpen, kCap / 2);
}

TEST_F(ScoreServerLimitsTest, RequestsTooLargeInAnyWayAreRefusedAtOnceAndClosed) {
    Start({});
    std::string chunked =
        "POST /signin HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Type: "
        "application/json\r\n\r\n";
    // The size line is hexadecimal: 400 is 1024 bytes, so 64 chunks carry 65536 bytes of body. No
    // total is announced, so the server has to count as it reads.
    for (int i = 0; i < 64; ++i) chunked += "400\r\n" + std::string(1024, ' ') + "\r\n";
    chunked += "0\r\n\r\n";
    std::string manyHeaders = "GET /health HTTP/1.1\r\nHost: x\r\n";
    // With Host that makes 101 headers, each of them tiny, so the count is what is put to the test
    // and not the bytes.
    for (int i = 0; i < 100; ++i) manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
    manyHeaders += "\r\n";
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // Two of these never finish: the go-ahead case sends no body at all, and the endless header
    // has no blank line. A server that waited for the rest before judging would run into the
    // deadline instead of answering.
    const Case cases[] = {
        {"a chunked body over the limit", chunked, "HTTP/1.1 413"},
        {"a declared body over the limit that waits for a go-ahead",
         "POST /signin HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 100000\r\n\r\n",
         "HTTP/1.1 413"},
        {"more headers than allowed", manyHeaders, "HTTP/1.1 431"},
        {"headers over the byte limit",
         "GET /health HTTP/1.1\r\nX-Big: " + std::string(16 * 1024, 'b') + "\r\n\r\n", "HTTP/1.1 431"},
        {"an endless header", "GET /health HTTP/1.1\r\nX-Big: " + std::string(1024 * 1024, 'b'),
         "HTTP/1.1 431"},
        {"a malformed request line", "NOT HTTP\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        const int fd = Connect(server->Port());
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
        SendAll(fd, c.request);
        // Not waiting for the rest of a body it will not take: the refusal is the first thing
        // back, and then the server hangs up.
        const Received r = ReadFrom(fd, Clock::now() + 10s, nullptr);
        // rfind at position 0 tests the start of the bytes only, so the refusal must be the very
        // first thing sent.
        EXPECT_EQ(r.bytes.rfind(c.status, 0), 0u) << c.what << ": " << r.bytes.substr(0, 200);
        EXPECT_NE(r.bytes.find("\"error\""), std::string::npos) << c.what;
        // A "100 Continue" would invite the client to send the very body that is about to be
        // refused.
        EXPECT_EQ(r.bytes.find("100 Continue"), std::string::npos) << c.what;
        EXPECT_TRUE(r.closed) << c.what << ": the connection stayed open";
    }
    HealthMs();  // and the server still answers
    // Reads the log only after all the cases, so each kind of refusal above has to have left its
    // reason there.
    ExpectEveryRefusalHasAReason(server->Log());
}

TEST_F(ScoreServerLimitsTest, ChunkedAndGoAheadBodiesWithinTheLimitAreServed) {
    Start({});
    const std::string body = R"({"name":"Anna","device":"anna-device"})";
    {
        const int fd = Connect(server->Port());
        sockets.push_back(fd);
        std::ostringstream chunk;
        // Chunk sizes are written in hexadecimal: this body is 38 bytes long, so the size line
        // reads 26.
        chunk << std::hex << body.size();
        SendAll(fd, "POST /signin HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk.str() +
                        "\r\n" + body + "\r\n0\r\n\r\n");
        // Neither request in this test asks for a close, so the end of the answer has to be found
        // from its length; waiting for a hang-up could use up the whole deadline.
        const Received r = ReadFrom(fd, Clock::now() + 10s, WholeAnswer);
        EXPECT_EQ(r.bytes.rfind("HTTP/1.1 200", 0), 0u) << r.bytes;
        EXPECT_NE(r.bytes.find("\"token\""), std::string::npos) << r.bytes;
    }
    {
        const int fd = Connect(server->Port());
        sockets.push_back(fd);
        // Only the header goes out, with the body held back as a client using Expect does, so the
        // next thing read must be the go-ahead.
        SendAll(fd, "POST /signin HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n");
        const Received go = ReadFrom(fd, Clock::now() + 10s, [](const std::string& in) {
            return in.find("\r\n\r\n") != std::string::npos;
        });
        // Compares the whole text and not just its start: no final answer may come along with the
        // go-ahead, since the body has not been sent. It is an ASSERT because sending the body
        // makes no sense without it.
        ASSERT_EQ(go.bytes, "HTTP/1.1 100 Continue\r\n\r\n");
        SendAll(fd, body);
        const Received r = ReadFrom(fd, Clock::now() + 10s, WholeAnswer);
        EXPECT_EQ(r.bytes.rfind("HTTP/1.1 200", 0), 0u) << r.bytes;
    }
}

TEST_F(ScoreServerLimitsTest, TwoHundredRequestsInARowOnOneConnection) {
    Start({});
    const int fd = Connect(server->Port());
    ASSERT_GE(fd, 0);
    sockets.push_back(fd);
    // A stall of tens of milliseconds per answer (a header and a body in separate writes, met by
    // delayed acknowledgement) would not fit 200 answers in this bound.
    const auto deadline = Clock::now() + 4s;
    int answered = 0;
    // The next request goes out only after the previous answer is complete, so the delays add up.
    // All 200 share one deadline of 4 seconds, which leaves 20 ms for each.
    for (; answered < 200; ++answered) {
        SendAll(fd, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        const Received r = ReadFrom(fd, deadline, WholeAnswer);
        if (r.closed || !WholeAnswer(r.bytes)) break;
        ASSERT_EQ(r.bytes.rfind("HTTP/1.1 200", 0), 0u) << r.bytes;
    }
    EXPECT_EQ(answered, 200) << "the connection closed or stalled";
}

// Root writes past file modes, so for root the file is made immutable instead.
bool MakeReadOnly(const fs::path& file, bool readOnly) {
    // The folder loses its write permission along with the file, because SQLite creates its
    // journal files beside the database.
    if (::geteuid() != 0) {
        ::chmod(file.c_str(), readOnly ? 0444 : 0644);
        ::chmod(file.parent_path().c_str(), readOnly ? 0555 : 0755);
        return true;
    }
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // Reads the flags first and changes one bit, so others set on the file survive. A file system
    // without such flags fails here, and the caller skips the test.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = readOnly ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

TEST_F(ScoreServerLimitsTest, AReadOnlyDatabaseIsAnErrorAtStart) {
    const fs::path db = dir / "scores.db";
    {
        // Makes a proper database first and closes it at the end of the block, so the server later
        // fails over a file it may not write and not over one that is missing or empty.
        std::string error;
        auto store = SqliteScoreStore::Open(db.string(), error);
        ASSERT_TRUE(store) << error;
    }
    if (!MakeReadOnly(db, true)) GTEST_SKIP() << "this file system cannot make a file read-only";
    server = std::make_unique<TestSupport::ScoreServerProcess>(TM_SCORES_EXE, db.string());
    std::string error;
    // A server that starts in spite of the file makes this return true, so the result is kept and
    // judged after the file is writable again.
    const bool started = server->Start(error, 10s);
    // Undone before any check, so that TearDown can delete the file whatever the outcome: an
    // immutable file cannot be removed, not even by root.
    MakeReadOnly(db, false);
    EXPECT_FALSE(started);
    EXPECT_NE(server->ExitCode(), 0);
    EXPECT_NE(server->Log().find("read-only"), std::string::npos) << server->Log();
}

// A store whose disk can be made to fail under it.
class BreakableStore : public IScoreStore {
  public:
    // Keeps only a reference, so the inner store must outlive this one.
    explicit BreakableStore(IScoreStore& inner) : _inner(inner) {}
    // Atomic because the test flips it while the server may be reading it on another thread.
    std::atomic<bool> broken{false};

    Outcome SignIn(std::string_view name, std::string_view deviceId, Session& out) override {
        return broken ? Broken() : _inner.SignIn(name, deviceId, out);
    }
    // Identify and the reads below go through even when broken. A token stays valid that way, and
    // a report on a broken store gets as far as the write and fails with 503, not with 401.
    Outcome Identify(std::string_view token, std::int64_t& playerId) override {
        return _inner.Identify(token, playerId);
    }
    Outcome Report(std::string_view token, std::int64_t board, std::int64_t score,
                   std::int64_t& best) override {
        return broken ? Broken() : _inner.Report(token, board, score, best);
    }
    Outcome LoadOwn(std::string_view token, std::int64_t board, Entry& out) override {
        return _inner.LoadOwn(token, board, out);
    }
    Outcome Top(std::int64_t board, int count, std::vector<Entry>& out) override {
        return _inner.Top(board, count, out);
    }
    Outcome Around(std::string_view token, std::int64_t board, int count, std::vector<Entry>& out) override {
        return _inner.Around(token, board, count, out);
    }
    Outcome CheckWritable() override { return broken ? Broken() : _inner.CheckWritable(); }

  private:
    // The tests look for "disk is full" from this text in the answer to /health and in the log, so
    // it has to match what they search for.
    static Outcome Broken() {
        return Outcome::Fail(Status::Unavailable, "cannot write: database or disk is full");
    }
    IScoreStore& _inner;
};

TEST(ScoreServerHealthTest, HealthIs503WhileTheStoreCannotWriteAndTheLogSaysWhy) {
    const fs::path dir = TestDir();
    std::string error;
    auto sqlite = SqliteScoreStore::Open((dir / "scores.db").string(), error);
    ASSERT_TRUE(sqlite) << error;
    BreakableStore store(*sqlite);
    // The log callback can run on the server's threads, so `log` is touched only under this mutex.
    std::mutex logMutex;
    std::string log;
    ServerLimits limits;
    limits.healthCache = 0ms;  // every /health looks again
    {
        // The server lives in a block of its own. It is gone before the log is examined and before
        // the store it refers to is closed.
        ScoreServer server(
            store,
            [&](const std::string& line) {
                std::lock_guard<std::mutex> lock(logMutex);
                log += line + "\n";
            },
            limits);
        ASSERT_TRUE(server.Bind("127.0.0.1", 0, error)) << error;
        // Run does not return until the server is stopped, so it gets its own thread. Bind comes
        // first because port 0 is settled there and the client needs Port().
        std::thread runner([&] { server.Run(); });
        httplib::Client c("127.0.0.1", server.Port());
        c.set_read_timeout(5s);

        auto r = c.Get("/health");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        // Signs in while the store still works: SignIn is one of the calls that fail once it is
        // broken, and the report below needs a token.
        auto signin = c.Post("/signin", R"({"name":"Anna","device":"anna"})", "application/json");
        ASSERT_TRUE(signin && signin->status == 200);
        const std::string token = nlohmann::json::parse(signin->body)["token"];

        store.broken = true;
        r = c.Get("/health");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 503);
        EXPECT_NE(r->body.find("disk is full"), std::string::npos) << r->body;
        r = c.Post("/boards/1/scores", {{"Authorization", "Bearer " + token}}, R"({"score":5})",
                   "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 503);

        // The store recovers while the server keeps running, and /health must follow it back to
        // 200 without a restart.
        store.broken = false;
        r = c.Get("/health");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        // Refusals of every kind.
        EXPECT_EQ(c.Get("/nowhere")->status, 404);
        EXPECT_EQ(c.Get("/me")->status, 401);
        EXPECT_EQ(c.Post("/signin", "[]", "application/json")->status, 400);

        // Stop makes Run return, and only then can the thread be joined. Both must happen before
        // the block ends, because the thread uses `server`.
        server.Stop();
        runner.join();
    }
    std::lock_guard<std::mutex> lock(logMutex);
    EXPECT_NE(log.find("POST /boards/1/scores 503"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /health 503"), std::string::npos) << log;
    EXPECT_NE(log.find("disk is full"), std::string::npos) << log;
    // By now the log holds 400, 401, 404 and 503 answers, so the check covers refusals by the
    // routes as well as failures of the store.
    ExpectEveryRefusalHasAReason(log);
    sqlite.reset();
    fs::remove_all(dir);
}

TEST(ScoreServerHealthTest, HealthAnswersFromACheckMadeWithinTheLastSecond) {
    const fs::path dir = TestDir();
    std::string error;
    auto sqlite = SqliteScoreStore::Open((dir / "scores.db").string(), error);
    ASSERT_TRUE(sqlite) << error;
    // Counts how often the server really looks at the disk, whatever the result of the look.
    struct Counting final : public BreakableStore {
        using BreakableStore::BreakableStore;
        std::atomic<int> checks{0};
        Outcome CheckWritable() override {
            ++checks;
            return BreakableStore::CheckWritable();
        }
    };
    Counting store(*sqlite);
    int checksWhileWell = 0;
    {
        // Runs with the default limits, unlike the test above, so the server's own caching of the
        // check is in force.
        ScoreServer server(store, nullptr);
        ASSERT_TRUE(server.Bind("127.0.0.1", 0, error)) << error;
        std::thread runner([&] { server.Run(); });
        httplib::Client c("127.0.0.1", server.Port());
        for (int i = 0; i < 50; ++i) {
            auto r = c.Get("/health");
            ASSERT_TRUE(r && r->status == 200);
        }
        // Taken before anything breaks, so looks made during the failure below do not count
        // towards the bound.
        checksWhileWell = store.checks.load();
        // A route's failed write turns /health at once, and it stays the same answer while it
        // stands.
        auto signin = c.Post("/signin", R"({"name":"Anna","device":"anna"})", "application/json");
        ASSERT_TRUE(signin && signin->status == 200);
        const std::string token = nlohmann::json::parse(signin->body)["token"];
        store.broken = true;
        // No /health has seen the broken store yet. This failed write is what tells the server, so
        // the 503 that follows must replace a good result that may still be fresh.
        auto report = c.Post("/boards/1/scores", {{"Authorization", "Bearer " + token}}, R"({"score":5})",
                             "application/json");
        ASSERT_TRUE(report && report->status == 503);
        auto first = c.Get("/health");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->status, 503);
        for (int i = 0; i < 5; ++i) {
            auto again = c.Get("/health");
            ASSERT_TRUE(again);
            EXPECT_EQ(again->body, first->body);
        }
        server.Stop();
        runner.join();
    }
    // Fifty in well under a second on any machine take one or two looks at the disk, not fifty.
    EXPECT_LE(checksWhileWell, 5);
    // The upper bound alone would also pass a server that never looked at the store.
    EXPECT_GE(checksWhileWell, 1);
    sqlite.reset();
    fs::remove_all(dir);
}

// Holds every report in the store until the test lets it go, so a request can be caught in flight.
class GatedStore final : public BreakableStore {
  public:
    using BreakableStore::BreakableStore;
    Outcome Report(std::string_view token, std::int64_t board, std::int64_t score,
                   std::int64_t& best) override {
        // Announces the report, then waits. The wait gives up the mutex while it sleeps, so the
        // test can look at `_waiting` and open the gate in the meantime.
        std::unique_lock<std::mutex> lock(_mutex);
        ++_waiting;
        _changed.notify_all();
        _changed.wait(lock, [&] { return _open; });
        // The inner store is called without the mutex, so a slow write does not block
        // WaitForReport or Open.
        lock.unlock();
        return BreakableStore::Report(token, board, score, best);
    }
    // False if no report arrived in time. The condition is checked before sleeping, so a report
    // that came in before this call is not missed.
    bool WaitForReport(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] { return _waiting > 0; });
    }
    // The gate stays open from here on, and later reports pass straight through. notify_all is
    // needed because the test and the held reports wait on the same condition variable.
    void Open() {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _changed.notify_all();
    }

  private:
    std::mutex _mutex;
    std::condition_variable _changed;
    // Guarded by `_mutex`, like `_open`. It never goes down again, so it says that a report has
    // arrived at some time, not how many are held now.
    int _waiting = 0;
    bool _open = false;
};

struct StoppingServer {
    explicit StoppingServer(IScoreStore& store, ServerLimits limits = {})
        : server(
              store,
              [this](const std::string& line) {
                  std::lock_guard<std::mutex> lock(mutex);
                  log += line + "\n";
              },
              limits) {}
    // Returns a copy made under the lock, so the caller can search it while the server goes on
    // logging.
    std::string Log() {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    // The mutex and the log must stay above `server`. Members are built in order and destroyed in
    // reverse, so both exist for as long as the server's callback could write to them.
    std::mutex mutex;
    std::string log;
    ScoreServer server;
};

// Asks for no close, so when the connection does end, that was the server's decision. For a score
// of 42 the body is {"score":42} and Content-Length is 12.
std::string ReportRequest(const std::string& token, int score) {
    const std::string body = R"({"score":)" + std::to_string(score) + "}";
    return "POST /boards/1/scores HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

TEST(ScoreServerStopTest, StopAnswersTheRequestInFlightClosesTheIdleAndTakesNoNewConnections) {
    const fs::path dir = TestDir();
    std::string error;
    auto sqlite = SqliteScoreStore::Open((dir / "scores.db").string(), error);
    ASSERT_TRUE(sqlite) << error;
    // Signs in on the store directly, before there is a server, so the one request the server sees
    // is the report to be caught in flight.
    Session anna;
    ASSERT_TRUE(sqlite->SignIn("Anna", "anna", anna));
    GatedStore store(*sqlite);
    {
        StoppingServer s(store);
        ASSERT_TRUE(s.server.Bind("127.0.0.1", 0, error)) << error;
        const int port = s.server.Port();
        // Set only after Run has returned, which lets the test see that Run is still waiting
        // without joining the thread.
        std::atomic<bool> returned{false};
        std::thread runner([&] {
            s.server.Run();
            returned = true;
        });
        const int idle = Connect(port);
        const int busy = Connect(port);
        ASSERT_GE(idle, 0);
        ASSERT_GE(busy, 0);
        SendAll(busy, ReportRequest(anna.token, 42));
        // Stop must not come before the report is inside the store; otherwise the connection could
        // still count as idle and be closed unanswered.
        ASSERT_TRUE(store.WaitForReport(10s));

        // Has to return while the report is still held, because the gate is opened by this same
        // thread further down.
        s.server.Stop();
        // The idle connection is closed with nothing said; a new one is refused.
        const Received idleSaw = ReadFrom(idle, Clock::now() + 10s, nullptr);
        EXPECT_TRUE(idleSaw.closed);
        EXPECT_EQ(idleSaw.bytes, "");
        int late = Connect(port);
        // The listening socket may close a moment after Stop returns, so a connection that still
        // gets through is dropped and tried again for up to 10 seconds.
        for (const auto until = Clock::now() + 10s; late >= 0 && Clock::now() < until; late = Connect(port))
            ::close(late);
        EXPECT_LT(late, 0) << "the server still takes connections after Stop";
        // The gate is still shut here, so Run can only have returned by abandoning the request.
        EXPECT_FALSE(returned) << "Run returned with a request in flight";

        store.Open();
        // Reads until the close and not just to the end of the answer, because the server has to
        // hang up after its last reply.
        const Received answer = ReadFrom(busy, Clock::now() + 10s, nullptr);
        EXPECT_TRUE(answer.closed);
        EXPECT_EQ(answer.bytes.rfind("HTTP/1.1 200", 0), 0u) << answer.bytes;
        EXPECT_NE(answer.bytes.find("Connection: close"), std::string::npos) << answer.bytes;
        EXPECT_NE(answer.bytes.find(R"("best":42)"), std::string::npos) << answer.bytes;
        runner.join();
        ::close(idle);
        ::close(busy);
        // Read after the join, when Run has finished, so the lines about stopping and about the
        // late report should both be there.
        const std::string log = s.Log();
        EXPECT_NE(log.find("stopping: 1 request(s) in flight, 1 idle connection(s) closed"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("POST /boards/1/scores 200"), std::string::npos) << log;
    }
    // Looks in the store itself: the 200 has to stand for a score that was really kept, not just
    // for an answer sent on the way out.
    Entry own;
    ASSERT_TRUE(sqlite->LoadOwn(anna.token, 1, own));
    EXPECT_EQ(own.value, 42);
    sqlite.reset();
    fs::remove_all(dir);
}

TEST(ScoreServerStopTest, ARequestStillInTheStoreAfterTheGraceIsCutOff) {
    const fs::path dir = TestDir();
    std::string error;
    auto sqlite = SqliteScoreStore::Open((dir / "scores.db").string(), error);
    ASSERT_TRUE(sqlite) << error;
    Session anna;
    ASSERT_TRUE(sqlite->SignIn("Anna", "anna", anna));
    GatedStore store(*sqlite);
    // A short grace keeps the test quick. The report is held until after Run returns, so it cannot
    // finish in time by luck.
    ServerLimits limits;
    limits.stopGrace = 100ms;
    // Outlives the server below, so the lines can still be checked once it is gone.
    std::string log;
    {
        StoppingServer s(store, limits);
        ASSERT_TRUE(s.server.Bind("127.0.0.1", 0, error)) << error;
        std::thread runner([&] { s.server.Run(); });
        const int busy = Connect(s.server.Port());
        ASSERT_GE(busy, 0);
        SendAll(busy, ReportRequest(anna.token, 7));
        ASSERT_TRUE(store.WaitForReport(10s));
        // From here the 100 ms run out with the gate shut, unlike in the test above, where the
        // gate opens and the answer goes out.
        s.server.Stop();
        runner.join();  // returns with the report still held in the store
        // Copied before the gate opens, so it shows what the server had logged while the report
        // was still stuck.
        log = s.Log();
        // The store's thread finishes its call before the server goes away.
        store.Open();
        ::close(busy);
    }
    EXPECT_NE(log.find("1 connection(s) still open after 100ms, cut off"), std::string::npos) << log;
    sqlite.reset();
    fs::remove_all(dir);
}

}  // namespace
