// The score stores, SQLite and PostgreSQL, held to one contract: sign-in, best kept, the board's
// order with ties, places around a player, the checks on names, what a second opener of the same
// database sees, and two writers at once. Then what each store does of its own: the SQLite file's
// contents and log, the PostgreSQL pool losing its connections and its database.
#include "scores/score_store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <thread>

#include "scores/postgres_score_store.h"
#include "scores/sqlite_score_store.h"
#include "support/postgres_cluster.h"

namespace {

namespace fs = std::filesystem;
using namespace Scores;

std::string TestName() {
    std::string n = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : n)
        if (c == '/') c = '_';
    return n;
}

TestSupport::PostgresCluster& Cluster() {
    return TestSupport::SharedPostgres();
}

std::string FreshPostgres() {
    return TestSupport::FreshPostgresDatabase();
}

class StoreContractTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tm-scores-" + std::to_string(::getpid()) + "-" + TestName());
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (GetParam() == "postgresql") {
            db = FreshPostgres();
            ASSERT_FALSE(db.empty());
        } else {
            db = (dir / "scores.db").string();
        }
        store = OpenAnother();
        ASSERT_TRUE(store);
    }
    void TearDown() override {
        store.reset();
        fs::remove_all(dir);
    }
    std::unique_ptr<IScoreStore> OpenAnother() {
        std::string error;
        std::unique_ptr<IScoreStore> s;
        if (GetParam() == "postgresql")
            s = PostgresScoreStore::Open(db, 4, error);
        else
            s = SqliteScoreStore::Open(db, error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    std::int64_t PlayerCount() {
        if (auto* pg = dynamic_cast<PostgresScoreStore*>(store.get())) return pg->PlayerCount();
        return static_cast<SqliteScoreStore*>(store.get())->PlayerCount();
    }
    // The store's clock, moved by hand.
    void SetClock(std::int64_t* nowMillis) {
        auto clock = [nowMillis] { return *nowMillis; };
        if (auto* pg = dynamic_cast<PostgresScoreStore*>(store.get()))
            pg->SetClock(clock);
        else
            static_cast<SqliteScoreStore*>(store.get())->SetClock(clock);
    }
    Session SignIn(const std::string& name, const std::string& device) {
        Session s;
        const Outcome o = store->SignIn(name, device, s);
        EXPECT_TRUE(o) << o.message;
        return s;
    }
    std::int64_t Report(const Session& s, std::int64_t board, std::int64_t score) {
        std::int64_t best = -1;
        const Outcome o = store->Report(s.token, board, score, best);
        EXPECT_TRUE(o) << o.message;
        return best;
    }

    fs::path dir;
    std::string db;
    std::unique_ptr<IScoreStore> store;
};

TEST_P(StoreContractTest, TheSameDeviceIsTheSamePlayerAndANewNameReplacesTheOld) {
    const Session a = SignIn("Anna", "device-a");
    EXPECT_GT(a.playerId, 0);
    EXPECT_EQ(a.token.size(), 64u);
    const Session again = SignIn("  Anna B  ", "device-a");
    EXPECT_EQ(again.playerId, a.playerId);
    // A sign-in hands out a fresh token; the one before it reports for nobody.
    EXPECT_NE(again.token, a.token);
    std::int64_t best = -1;
    EXPECT_EQ(store->Report(a.token, 1, 10, best).status, Status::Unauthorized);
    EXPECT_TRUE(store->Report(again.token, 1, 10, best));
    EXPECT_EQ(again.name, "Anna B");
    const Session b = SignIn("Anna", "device-b");
    EXPECT_NE(b.playerId, a.playerId);
    EXPECT_NE(b.token, a.token);
    EXPECT_EQ(PlayerCount(), 2);
}

TEST_P(StoreContractTest, EachBoardKeepsThePlayersBestAndItsOrder) {
    const Session a = SignIn("Anna", "a"), b = SignIn("Ben", "b"), c = SignIn("Cleo", "c");
    EXPECT_EQ(Report(a, 7, 100), 100);
    EXPECT_EQ(Report(a, 7, 40), 100);  // a lower score does not replace the best
    EXPECT_EQ(Report(a, 7, 150), 150);
    EXPECT_EQ(Report(b, 7, 150), 150);  // a tie: Anna reached it first
    EXPECT_EQ(Report(c, 7, 1234567), 1234567);
    EXPECT_EQ(Report(c, -9, 5), 5);  // another board, any 64-bit id

    std::vector<Entry> top;
    ASSERT_TRUE(store->Top(7, 10, top));
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "Cleo");
    EXPECT_EQ(top[0].text, "1,234,567");
    EXPECT_EQ(top[1].name, "Anna");
    EXPECT_EQ(top[2].name, "Ben");
    for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i].rank, static_cast<std::int64_t>(i + 1));

    Entry own;
    ASSERT_TRUE(store->LoadOwn(b.token, 7, own));
    EXPECT_EQ(own.rank, 3);
    EXPECT_EQ(own.value, 150);
    EXPECT_EQ(store->LoadOwn(b.token, 8, own).status, Status::NotFound);
    EXPECT_EQ(store->LoadOwn("not-a-token", 7, own).status, Status::Unauthorized);
}

TEST_P(StoreContractTest, AroundGivesThePlacesOnEitherSideOfThePlayer) {
    std::vector<Session> players;
    for (int i = 0; i < 30; ++i) {
        players.push_back(SignIn("P" + std::to_string(i), "d" + std::to_string(i)));
        Report(players.back(), 1, 1000 - i * 10);  // P0 first, P29 last
    }
    std::vector<Entry> around;
    ASSERT_TRUE(store->Around(players[15].token, 1, 2, around));
    ASSERT_EQ(around.size(), 5u);
    EXPECT_EQ(around[0].rank, 14);
    EXPECT_EQ(around[2].name, "P15");
    EXPECT_EQ(around[4].rank, 18);
    // At the ends the window is cut, not shifted.
    ASSERT_TRUE(store->Around(players[0].token, 1, 2, around));
    EXPECT_EQ(around.size(), 3u);
    ASSERT_TRUE(store->Around(players[29].token, 1, 2, around));
    EXPECT_EQ(around.size(), 3u);
    EXPECT_EQ(around.back().rank, 30);
    // No score on the board: nothing around.
    ASSERT_TRUE(store->Around(players[0].token, 2, 2, around));
    EXPECT_TRUE(around.empty());
}

TEST_P(StoreContractTest, RefusesWhatItMustNotKeep) {
    const Session a = SignIn("Anna", "a");
    std::int64_t best = 0;
    Session s;
    std::vector<Entry> list;
    struct Case {
        const char* what;
        Outcome outcome;
        Status expected;
    };
    const Case cases[] = {
        {"negative score", store->Report(a.token, 1, -1, best), Status::BadRequest},
        {"huge score", store->Report(a.token, 1, kMaxScore + 1, best), Status::BadRequest},
        {"empty token", store->Report("", 1, 5, best), Status::Unauthorized},
        {"unknown token", store->Report("' OR 1=1 --", 1, 5, best), Status::Unauthorized},
        {"empty name", store->SignIn("   ", "x", s), Status::BadRequest},
        {"name too long", store->SignIn(std::string(21, 'n'), "x", s), Status::BadRequest},
        {"name not UTF-8", store->SignIn("Bad\xC3(", "x", s), Status::BadRequest},
        {"overlong UTF-8", store->SignIn("\xC0\xAF", "x", s), Status::BadRequest},
        {"surrogate", store->SignIn("\xED\xA0\x80", "x", s), Status::BadRequest},
        {"control character", store->SignIn("a\nb", "x", s), Status::BadRequest},
        {"device with quotes", store->SignIn("Eve", "x'); DROP TABLE players; --", s), Status::BadRequest},
        {"count zero", store->Top(1, 0, list), Status::BadRequest},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.outcome.status, c.expected) << c.what << ": " << c.outcome.message;
    // Twenty characters of any script are fine, and SQL in a name is just a name.
    EXPECT_TRUE(store->SignIn("Ёжик в тумане 🦔🦔🦔🦔🦔🦔", "ru", s)) << s.name;
    EXPECT_TRUE(store->SignIn("x'); DROP TABLE s;--", "bobby", s));
    EXPECT_EQ(PlayerCount(), 3);
    EXPECT_EQ(Report(a, 1, kMaxScore), kMaxScore);
}

TEST_P(StoreContractTest, TwoOpenersOfOneDatabaseShareTheBoard) {
    // Two game profiles on one machine each open the same file in their own process, or two
    // servers share one database; two stores in one process stand in for them.
    auto other = OpenAnother();
    ASSERT_TRUE(other);
    const Session a = SignIn("Anna", "a");
    Session b;
    ASSERT_TRUE(other->SignIn("Ben", "b", b));
    Report(a, 3, 10);
    std::int64_t best = 0;
    ASSERT_TRUE(other->Report(b.token, 3, 20, best));
    std::vector<Entry> top;
    ASSERT_TRUE(store->Top(3, 10, top));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "Ben");
}

TEST_P(StoreContractTest, AroundAgreesWithTheTopListOnABoardFullOfTies) {
    // Scores in runs of equal values, reported in an order that is not the board's: every
    // player's window must be the slice of the full list around them, ranks and all.
    std::vector<Session> players;
    for (int i = 0; i < 40; ++i)
        players.push_back(SignIn("T" + std::to_string(i), "tie-" + std::to_string(i)));
    std::mt19937 rng(7);
    std::vector<int> order(players.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    for (int i : order) Report(players[static_cast<std::size_t>(i)], 5, (i % 7) * 100);
    std::vector<Entry> all;
    ASSERT_TRUE(store->Top(5, 100, all));
    ASSERT_EQ(all.size(), players.size());
    for (std::size_t i = 1; i < all.size(); ++i) ASSERT_GE(all[i - 1].value, all[i].value);
    for (const Session& p : players) {
        for (int count : {1, 3}) {
            std::vector<Entry> around;
            ASSERT_TRUE(store->Around(p.token, 5, count, around));
            const auto at = std::find_if(all.begin(), all.end(),
                                         [&](const Entry& e) { return e.playerId == p.playerId; });
            ASSERT_NE(at, all.end());
            const auto first = at - std::min<std::ptrdiff_t>(count, at - all.begin());
            const auto last = at + std::min<std::ptrdiff_t>(count + 1, all.end() - at);
            ASSERT_EQ(around.size(), static_cast<std::size_t>(last - first)) << p.name << " count " << count;
            for (std::size_t k = 0; k < around.size(); ++k) {
                EXPECT_EQ(around[k].playerId, first[static_cast<std::ptrdiff_t>(k)].playerId) << p.name;
                EXPECT_EQ(around[k].rank, first[static_cast<std::ptrdiff_t>(k)].rank) << p.name;
            }
            Entry own;
            ASSERT_TRUE(store->LoadOwn(p.token, 5, own));
            EXPECT_EQ(own.rank, at->rank);
        }
    }
}

TEST_P(StoreContractTest, TwoWritersAtOnceNeverLoseTheHigherScoreNorSplitAPlayer) {
    auto other = OpenAnother();
    ASSERT_TRUE(other);
    IScoreStore* stores[] = {store.get(), other.get()};
    // One device signing in through both at the same moment is one player.
    std::vector<Session> sessions(8);
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < sessions.size(); ++i)
            threads.emplace_back(
                [&, i] { EXPECT_TRUE(stores[i % 2]->SignIn("Twin", "twin-device", sessions[i])); });
        for (auto& t : threads) t.join();
    }
    for (const Session& s : sessions) EXPECT_EQ(s.playerId, sessions[0].playerId);
    EXPECT_EQ(PlayerCount(), 1);
    // Every writer reports for one player on both stores with the token that won.
    Session winner;
    ASSERT_TRUE(store->SignIn("Twin", "twin-device", winner));
    std::atomic<std::int64_t> highestAcked{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 8; ++w)
        threads.emplace_back([&, w] {
            std::mt19937 rng(static_cast<unsigned>(w));
            for (int i = 0; i < 40; ++i) {
                const std::int64_t score = std::uniform_int_distribution<std::int64_t>(0, 100000)(rng);
                std::int64_t best = 0;
                if (!stores[w % 2]->Report(winner.token, 9, score, best)) continue;
                EXPECT_GE(best, score);
                std::int64_t seen = highestAcked.load();
                while (score > seen && !highestAcked.compare_exchange_weak(seen, score)) {
                }
            }
        });
    for (auto& t : threads) t.join();
    Entry own;
    ASSERT_TRUE(other->LoadOwn(winner.token, 9, own));
    EXPECT_EQ(own.value, highestAcked.load());
}

TEST_P(StoreContractTest, ReportsAreHeldToWhatCouldBeEarnedSinceTheLastOne) {
    // 10 a second and 100 a report. The store's clock is the only one: the client sends none.
    store->SetReportBound(ReportBound{true, 10, 100});
    std::int64_t now = 1'800'000'000'000;
    SetClock(&now);
    const Session anna = SignIn("Anna", "device-anna");
    struct Step {
        const char* what;
        std::int64_t advanceMillis;
        std::int64_t score;
        bool taken;
        std::int64_t bestAfter;
    };
    const Step steps[] = {
        {"the first report, right after the sign-in: the margin only", 0, 100, true, 100},
        {"at once again, one over", 0, 201, false, 100},
        {"at once again, exactly the margin more", 0, 200, true, 200},
        {"5 s later, within 50 and the margin", 5'000, 350, true, 350},
        {"at once, over the margin", 0, 451, false, 350},
        {"a lower score is taken and keeps the best", 1'000, 300, true, 350},
        {"a day later, a day's worth", 86'400'000, 350 + 864'000 + 100, true, 864'450},
        {"the clock went back an hour: no time has passed", -3'600'000, 864'551, false, 864'450},
        {"still behind: the margin is all", 0, 864'550, true, 864'550},
        {"10 s on from the report that found the clock behind", 10'000, 864'550 + 100 + 100, true, 864'750},
    };
    for (const Step& step : steps) {
        now += step.advanceMillis;
        std::int64_t best = -1;
        const Outcome o = store->Report(anna.token, 1, step.score, best);
        if (step.taken) {
            EXPECT_TRUE(o) << step.what << ": " << o.message;
            EXPECT_EQ(best, step.bestAfter) << step.what;
        } else {
            EXPECT_EQ(o.status, Status::Conflict) << step.what;
            EXPECT_NE(o.message.find(std::to_string(step.score)), std::string::npos) << o.message;
        }
        Entry own;
        ASSERT_TRUE(store->LoadOwn(anna.token, 1, own)) << step.what;
        EXPECT_EQ(own.value, step.bestAfter) << step.what;
    }
    // Another board starts from the sign-in again, long ago by now.
    std::int64_t best = 0;
    EXPECT_TRUE(store->Report(anna.token, 2, 800'000, best));

    // A first report counts from the device's first sign-in, whatever token it comes with.
    const Session ben = SignIn("Ben", "device-ben");
    now += 60'000;
    const Session benAgain = SignIn("Ben", "device-ben");
    EXPECT_EQ(store->Report(benAgain.token, 1, 701, best).status, Status::Conflict);
    Entry none;
    EXPECT_EQ(store->LoadOwn(benAgain.token, 1, none).status, Status::NotFound) << "a refusal keeps nothing";
    EXPECT_TRUE(store->Report(benAgain.token, 1, 700, best));
    EXPECT_EQ(best, 700);
    EXPECT_EQ(ben.playerId, benAgain.playerId);

    // Turned off, anything goes.
    store->SetReportBound(ReportBound{});
    EXPECT_TRUE(store->Report(benAgain.token, 1, kMaxScore, best));
}

TEST_P(StoreContractTest, ABoardOfTheFirstSchemaIsMigratedAndItsBestsCountAsTheLastReports) {
    // A database as the first schema left it: one player, one best reached at `reached`.
    store.reset();
    const std::int64_t reached = 1'800'000'000'000;
    const std::string oldToken = "old-token";
    const std::string v1 =
        "CREATE TABLE schema_version(version INTEGER NOT NULL); INSERT INTO schema_version VALUES(1); "
        "CREATE TABLE players(id INTEGER PRIMARY KEY, device_hash TEXT NOT NULL UNIQUE, name TEXT NOT NULL, "
        "token_hash TEXT NOT NULL UNIQUE, created BIGINT NOT NULL); "
        "CREATE TABLE scores(board BIGINT NOT NULL, player BIGINT NOT NULL REFERENCES players(id), "
        "score BIGINT NOT NULL, updated BIGINT NOT NULL, PRIMARY KEY(board, player)); "
        "CREATE INDEX scores_order ON scores(board, score DESC, updated, player); "
        "INSERT INTO players VALUES(1, '" +
        Sha256Hex("old-device") + "', 'Old', '" + Sha256Hex(oldToken) + "', 0); " +
        "INSERT INTO scores VALUES(1, 1, 500, " + std::to_string(reached) + ");";
    if (GetParam() == "postgresql") {
        PGconn* c = PQconnectdb(db.c_str());
        PQclear(PQexec(c, "DROP TABLE scores; DROP TABLE players; DROP TABLE schema_version;"));
        PGresult* r = PQexec(c, v1.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
    } else {
        fs::remove(db);
        sqlite3* c = nullptr;
        sqlite3_open(db.c_str(), &c);
        const std::string file =
            v1 + "CREATE TABLE write_check(id INTEGER PRIMARY KEY CHECK(id = 1), checked INTEGER NOT NULL);";
        EXPECT_EQ(sqlite3_exec(c, file.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
        sqlite3_close(c);
    }
    store = OpenAnother();
    ASSERT_TRUE(store);
    store->SetReportBound(ReportBound{true, 10, 0});
    std::int64_t now = reached + 2'000;
    SetClock(&now);
    // Two seconds after the old best: 20 more at most, counted from it (not from the sign-in).
    std::int64_t best = 0;
    EXPECT_EQ(store->Report(oldToken, 1, 521, best).status, Status::Conflict);
    EXPECT_TRUE(store->Report(oldToken, 1, 520, best));
    EXPECT_EQ(best, 520);
    Entry own;
    ASSERT_TRUE(store->LoadOwn(oldToken, 1, own));
    EXPECT_EQ(own.name, "Old");
}

TEST_P(StoreContractTest, ADatabaseOfANewerSchemaIsRefusedAtStart) {
    store.reset();
    if (GetParam() == "postgresql") {
        PGconn* c = PQconnectdb(db.c_str());
        PQclear(PQexec(c, "UPDATE schema_version SET version = 99"));
        PQfinish(c);
    } else {
        sqlite3* c = nullptr;
        sqlite3_open(db.c_str(), &c);
        sqlite3_exec(c, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
        sqlite3_close(c);
    }
    std::string error;
    const bool opened = GetParam() == "postgresql" ? PostgresScoreStore::Open(db, 1, error) != nullptr
                                                   : SqliteScoreStore::Open(db, error) != nullptr;
    EXPECT_FALSE(opened);
    EXPECT_NE(error.find("99"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContractTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// What only the SQLite store does: one file on the machine's own disk.
class ScoreStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tm-scores-" + std::to_string(::getpid()) + "-" + TestName());
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string error;
        store = SqliteScoreStore::Open((dir / "scores.db").string(), error);
        ASSERT_TRUE(store) << error;
    }
    void TearDown() override {
        store.reset();
        fs::remove_all(dir);
    }
    // The store's clock, moved by hand.
    void SetClock(std::int64_t* nowMillis) {
        auto clock = [nowMillis] { return *nowMillis; };
        if (auto* pg = dynamic_cast<PostgresScoreStore*>(store.get()))
            pg->SetClock(clock);
        else
            static_cast<SqliteScoreStore*>(store.get())->SetClock(clock);
    }
    Session SignIn(const std::string& name, const std::string& device) {
        Session s;
        const Outcome o = store->SignIn(name, device, s);
        EXPECT_TRUE(o) << o.message;
        return s;
    }
    std::int64_t Report(const Session& s, std::int64_t board, std::int64_t score) {
        std::int64_t best = -1;
        const Outcome o = store->Report(s.token, board, score, best);
        EXPECT_TRUE(o) << o.message;
        return best;
    }

    fs::path dir;
    std::unique_ptr<SqliteScoreStore> store;
};

// A copy of the score file (a backup, a stolen disk) signs nobody in: it holds neither the device
// ids, which are the players' lasting credential, nor the tokens, only their digests.
TEST_F(ScoreStoreTest, TheFileKeepsNoDeviceIdNorTokenInTheClear) {
    const std::string device = "9f2c41d07a5e4b8c9d3e2f1a0b7c6d5e";
    const Session a = SignIn("Anna", device);
    Report(a, 1, 42);
    store.reset();  // closed: the write-ahead log is folded into the file
    std::string bytes;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        bytes += std::string(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_NE(bytes.find("Anna"), std::string::npos) << "the file was read";
    EXPECT_EQ(bytes.find(device), std::string::npos);
    EXPECT_EQ(bytes.find(a.token), std::string::npos);
    EXPECT_NE(bytes.find(Sha256Hex(a.token)), std::string::npos);
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A server that runs for months on a small board must not let its write-ahead log grow beside
// the file until the disk is full.
TEST_F(ScoreStoreTest, TheWriteAheadLogStaysSmallWhileTheServerRuns) {
    std::vector<Session> players;
    for (int i = 0; i < 20; ++i)
        players.push_back(SignIn("P" + std::to_string(i), "wal-" + std::to_string(i)));
    for (int round = 1; round <= 30; ++round)
        for (const Session& p : players) Report(p, 3, round);
    ASSERT_TRUE(store->CheckWritable());
    const fs::path wal = dir / "scores.db-wal";
    ASSERT_TRUE(fs::exists(wal));
    EXPECT_LT(fs::file_size(wal), 1024u * 1024u);
    std::vector<Entry> top;
    ASSERT_TRUE(store->Top(3, 100, top));
    EXPECT_EQ(top.size(), players.size());
}

TEST(ScoreTextTest, GroupsThousands) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {120, "120"}, {1234567, "1,234,567"}, {-4500, "-4,500"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(FormatScore(v), text) << v;
}

}  // namespace

namespace {

TEST(PostgresStoreTest, ConnectionStringsAreLoggedWithoutTheirPassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://tm:s3cr%40t@db.example:5432/board", "postgresql://tm:***@db.example:5432/board"},
        {"postgres://tm@db/board?password=s3cret&sslmode=require",
         "postgres://tm@db/board?password=***&sslmode=require"},
        {"postgresql://db/board", "postgresql://db/board"},
        {"host=db dbname=board password=s3cret user=tm", "host=db dbname=board password=*** user=tm"},
        {"host=db password = 'two words' dbname=board", "host=db password = *** dbname=board"},
        {"host=db password='a\\' b' dbname=board", "host=db password=*** dbname=board"},
    };
    for (const auto& [given, masked] : cases) EXPECT_EQ(MaskConnectionString(given), masked) << given;
    EXPECT_TRUE(IsPostgresUrl("postgresql://db/board"));
    EXPECT_TRUE(IsPostgresUrl("host=/run/postgresql dbname=board"));
    EXPECT_FALSE(IsPostgresUrl("tile-meadow-scores.db"));
    EXPECT_FALSE(IsPostgresUrl("/var/lib/scores/a=b.db"));
}

// The pool loses its connections (a restart of the database, a proxy that closes them): the
// next call gets a fresh one without the caller seeing it; while the database is down every call
// answers Unavailable, and once it is back the same store serves again.
TEST(PostgresStoreTest, LostConnectionsAreReplacedAndADatabaseThatComesBackServesAgain) {
    const std::string db = FreshPostgres();
    ASSERT_FALSE(db.empty());
    std::string error;
    auto store = PostgresScoreStore::Open(db, 2, error);
    ASSERT_TRUE(store) << error;
    Session s;
    ASSERT_TRUE(store->SignIn("Anna", "anna", s));
    std::int64_t best = 0;
    ASSERT_TRUE(store->Report(s.token, 1, 10, best));

    PGconn* admin = PQconnectdb(db.c_str());
    PQclear(PQexec(admin,
                   "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                   "'tile-meadow-scores'"));
    PQfinish(admin);
    for (int i = 0; i < 4; ++i) {
        const Outcome o = store->Report(s.token, 1, 20 + i, best);
        EXPECT_TRUE(o) << "after the connections were cut: " << o.message;
    }

    ASSERT_TRUE(Cluster().Stop());
    const Outcome down = store->Report(s.token, 1, 50, best);
    EXPECT_EQ(down.status, Status::Unavailable);
    EXPECT_FALSE(store->CheckWritable());
    EXPECT_EQ(store->InUse(), 0) << "a failed call gives its connection slot back";
    ASSERT_TRUE(Cluster().Restart(error)) << error;
    ASSERT_TRUE(store->Report(s.token, 1, 60, best));
    EXPECT_EQ(best, 60);
    EXPECT_TRUE(store->CheckWritable());
}

}  // namespace
