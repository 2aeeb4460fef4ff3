// Several score servers on one PostgreSQL database, as behind a load balancer: clients spread
// over them, a token from one good on the others, two clients of one player on two servers at
// once, a server killed mid-run, the database stopped and started mid-run. Every test is bounded
// by a count of requests and a deadline, and polls rather than sleeps.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "scores/http_score_store.h"
#include "scores/score_store.h"
#include "support/postgres_cluster.h"
#include "support/score_server_process.h"

namespace {

namespace fs = std::filesystem;
using namespace Scores;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kClients = 64;
constexpr std::int64_t kBoard = 4;

class ScoreServersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tm-score-servers-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        db = TestSupport::FreshPostgresDatabase();
        ASSERT_FALSE(db.empty());
    }
    void TearDown() override {
        servers.clear();
        fs::remove_all(dir);
    }
    void StartServers(int n) {
        for (int i = 0; i < n; ++i) {
            servers.push_back(std::make_unique<TestSupport::ScoreServerProcess>(
                TM_SCORES_EXE, db,  // Every client here shares one address and reports back to back: the
                // rates are for players, not for this.
                std::vector<std::string>{"--db-connections", "4", "--metrics", "--report-rate", "0",
                                         "--address-report-rate", "0"},
                (dir / ("server-" + std::to_string(i) + ".log")).string()));
            std::string error;
            ASSERT_TRUE(servers.back()->Start(error)) << error;
        }
    }
    static HttpScoreStore::Timeouts Quick() { return {1000ms, 3000ms}; }

    // Half as many players as clients: each player is reported for by two clients at once, on
    // two different servers, with the token of a sign-in made on a third.
    std::vector<Session> SignInPlayers() {
        std::vector<Session> players(kClients / 2);
        for (std::size_t p = 0; p < players.size(); ++p) {
            HttpScoreStore client(servers[p % servers.size()]->Url(), Quick());
            const Outcome o = client.SignIn("P" + std::to_string(p), "many-" + std::to_string(p), players[p]);
            EXPECT_TRUE(o) << o.message;
        }
        return players;
    }

    // The best each player was acknowledged, as the clients saw it.
    struct Acks {
        std::mutex mutex;
        std::map<std::int64_t, std::int64_t> best;
        std::atomic<int> count{0};
        std::atomic<int> unavailable{0};
        void Note(std::int64_t player, std::int64_t value) {
            std::lock_guard<std::mutex> lock(mutex);
            auto& b = best[player];
            b = std::max(b, value);
            ++count;
        }
    };

    // Every server agrees on every player's best (at least what was acknowledged) and on one
    // board whose ranks follow its order.
    void ExpectOneConsistentBoard(const std::vector<Session>& players, Acks& acks) {
        std::vector<std::vector<Entry>> tops;
        for (auto& server : servers) {
            if (!server->Running()) continue;
            HttpScoreStore client(server->Url(), Quick());
            for (const Session& p : players) {
                Entry own;
                const Outcome o = client.LoadOwn(p.token, kBoard, own);
                ASSERT_TRUE(o) << p.name << ": " << o.message;
                EXPECT_GE(own.value, acks.best[p.playerId]) << p.name << " lost an acknowledged best";
            }
            tops.emplace_back();
            ASSERT_TRUE(client.Top(kBoard, 100, tops.back()));
        }
        ASSERT_FALSE(tops.empty());
        EXPECT_EQ(tops.front().size(), players.size());
        for (std::size_t i = 0; i < tops.front().size(); ++i) {
            EXPECT_EQ(tops.front()[i].rank, static_cast<std::int64_t>(i + 1));
            if (i > 0) {
                EXPECT_GE(tops.front()[i - 1].value, tops.front()[i].value);
            }
        }
        for (const auto& top : tops) {
            ASSERT_EQ(top.size(), tops.front().size());
            for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i].playerId, tops.front()[i].playerId);
        }
    }

    fs::path dir;
    std::string db;
    std::vector<std::unique_ptr<TestSupport::ScoreServerProcess>> servers;
};

class ManyServersTest : public ScoreServersTest, public ::testing::WithParamInterface<int> {};

TEST_P(ManyServersTest, SixtyFourClientsMixingReportsAndReadsLoseNoAcknowledgedBest) {
    StartServers(GetParam());
    const auto players = SignInPlayers();
    Acks acks;
    const auto deadline = Clock::now() + 20s;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            const Session& me = players[static_cast<std::size_t>(c / 2)];
            HttpScoreStore client(servers[static_cast<std::size_t>(c) % servers.size()]->Url(), Quick());
            for (int i = 1; i <= 12 && Clock::now() < deadline; ++i) {
                // The two clients of a player climb at different paces, so the lower report often
                // arrives last: the higher must stay.
                const std::int64_t score = (c % 2 ? 7 : 5) * i + c;
                std::int64_t best = 0;
                const Outcome o = client.Report(me.token, kBoard, score, best);
                ASSERT_TRUE(o) << o.message;
                EXPECT_GE(best, score);
                acks.Note(me.playerId, best);
                std::vector<Entry> list;
                ASSERT_TRUE(i % 2 ? client.Top(kBoard, 10, list) : client.Around(me.token, kBoard, 2, list));
                for (std::size_t k = 1; k < list.size(); ++k) EXPECT_EQ(list[k].rank, list[k - 1].rank + 1);
            }
        });
    for (auto& t : clients) t.join();
    ExpectOneConsistentBoard(players, acks);
}

INSTANTIATE_TEST_SUITE_P(Servers, ManyServersTest, ::testing::Values(2, 4),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::to_string(p.param) + "Servers";
                         });

TEST_F(ScoreServersTest, AKill9OfOneServerLosesNothingItAcknowledged) {
    StartServers(2);
    const auto players = SignInPlayers();
    const std::vector<std::string> urls{servers[0]->Url(), servers[1]->Url()};
    Acks acks;
    std::atomic<bool> stop{false};
    const auto deadline = Clock::now() + 20s;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            const Session& me = players[static_cast<std::size_t>(c / 2)];
            std::size_t at = static_cast<std::size_t>(c) % 2;
            for (std::int64_t score = c; !stop && Clock::now() < deadline; score += 3) {
                HttpScoreStore client(urls[at], Quick());
                std::int64_t best = 0;
                if (client.Report(me.token, kBoard, score, best))
                    acks.Note(me.playerId, best);
                else
                    at = 1;  // the other server takes over
            }
        });
    while (acks.count < 400 && Clock::now() < deadline) std::this_thread::yield();
    servers[0]->Kill9();
    const int atKill = acks.count;
    while (acks.count < atKill + 200 && Clock::now() < deadline) std::this_thread::yield();
    stop = true;
    for (auto& t : clients) t.join();
    ASSERT_GE(acks.count, atKill + 200) << "the surviving server kept serving";
    ExpectOneConsistentBoard(players, acks);
}

TEST_F(ScoreServersTest, TheDatabaseStoppedMidRunIs503sThenServiceComesBackWithoutARestart) {
    StartServers(2);
    const auto players = SignInPlayers();
    Acks acks;
    std::atomic<bool> stop{false};
    const auto deadline = Clock::now() + 30s;
    std::vector<std::thread> clients;
    for (int c = 0; c < 16; ++c)
        clients.emplace_back([&, c] {
            const Session& me = players[static_cast<std::size_t>(c)];
            HttpScoreStore client(servers[static_cast<std::size_t>(c) % 2]->Url(), Quick());
            for (std::int64_t score = 1; !stop && Clock::now() < deadline; ++score) {
                std::int64_t best = 0;
                const Outcome o = client.Report(me.token, kBoard, score, best);
                if (o)
                    acks.Note(me.playerId, best);
                else if (o.status == Status::Unavailable)
                    ++acks.unavailable;
                else
                    ADD_FAILURE() << o.message;
            }
        });
    while (acks.count < 200 && Clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(TestSupport::SharedPostgres().Stop());
    while (acks.unavailable < 50 && Clock::now() < deadline) std::this_thread::yield();
    EXPECT_GE(acks.unavailable, 50) << "reports answer 503 while the database is down";
    httplib::Client health("127.0.0.1", servers[1]->Port());
    health.set_read_timeout(3s);
    {
        auto r = health.Get("/health");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 503) << r->body;
    }
    std::string error;
    ASSERT_TRUE(TestSupport::SharedPostgres().Restart(error)) << error;
    const int atRestart = acks.count;
    while (acks.count < atRestart + 200 && Clock::now() < deadline) std::this_thread::yield();
    stop = true;
    for (auto& t : clients) t.join();
    EXPECT_GE(acks.count, atRestart + 200) << "service came back by itself";
    bool healthy = false;
    while (!healthy && Clock::now() < deadline)
        if (auto r = health.Get("/health"); r && r->status == 200) healthy = true;
    EXPECT_TRUE(healthy);
    for (const auto& server : servers) {
        EXPECT_TRUE(server->Running());
        httplib::Client raw("127.0.0.1", server->Port());
        auto m = raw.Get("/metrics");
        ASSERT_TRUE(m);
        EXPECT_NE(m->body.find(R"(route="POST /boards/{board}/scores",status="503"})"), std::string::npos)
            << m->body;
        EXPECT_EQ(m->body.find("tm_scores_database_errors_total 0\n"), std::string::npos) << m->body;
        EXPECT_NE(m->body.find("tm_scores_db_pool_size 4\n"), std::string::npos) << m->body;
    }
    std::vector<Session> reported(players.begin(), players.begin() + 16);
    Acks& a = acks;
    for (const Session& p : reported) {
        HttpScoreStore client(servers[0]->Url(), Quick());
        Entry own;
        ASSERT_TRUE(client.LoadOwn(p.token, kBoard, own));
        EXPECT_GE(own.value, a.best[p.playerId]);
    }
}

}  // namespace
