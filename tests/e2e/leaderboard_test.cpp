// The hearts leaderboard through the real game: two profiles (two data folders) each sign in,
// their hearts are reported by the sync, and the board shows both, the player's own row marked;
// against a running score server, against two servers on one PostgreSQL database, and on the
// embedded board the profiles share.
#include "services/leaderboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game_fixture.h"
#include "persistence/money.h"
#include "platform/game_services.h"
#include "platform/input.h"
#include "platform/main_thread.h"
#include "scenes/game_content.h"
#include "scores/http_score_store.h"
#include "services/leaderboard_popups.h"
#include "services/score_services.h"
#include "support/postgres_cluster.h"
#include "support/score_server_process.h"

namespace {

namespace fs = std::filesystem;
namespace GS = Platform::GameServices;
namespace Names = Content::AssetNames;

class LeaderboardE2ETest : public E2E::GameTest {
  protected:
    LeaderboardE2ETest() {
        root = fs::temp_directory_path() / ("tm_e2e_board_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~LeaderboardE2ETest() override {
        Stop();
        GS::GameServices::Set(nullptr);
        Services::ScoresOptions() = {};
        fs::remove_all(root);
    }

    // A run of the game on the profile's own data folder, with a client made for it.
    void StartProfile(const std::string& profile) {
        dataDir = root / profile;
        fs::create_directories(dataDir);
        Stop();
        GS::GameServices::Set(nullptr);
        Start();
    }
    // Frames until `done`, waiting on the hand-off queue (not a clock) for the client's answers.
    bool Await(const std::function<bool()>& done) {
        for (int i = 0; i < 400; ++i) {
            if (done()) return true;
            Platform::MainThreadQueue::WaitForPending(1, std::chrono::milliseconds(50));
            ui().Wait(1);
        }
        return done();
    }
    Leaderboard::PopupLeaderboard* Board() {
        auto* popups = Asset<Ui::PopupEvent>(Names::kPopupEvent);
        return popups ? popups->GetPopup<Leaderboard::PopupLeaderboard>() : nullptr;
    }
    // The hearts banner's press on a profile that never signed in: the name question, a name
    // typed over the suggestion, OK, and the board.
    void OpenBoardAs(const std::string& name, double hearts) {
        Asset<DataManager::MoneyStoreObject>(Names::kHeart)->SetMoney(hearts);
        Leaderboard::OpenLeaderboard();
        auto* popups = Asset<Ui::PopupEvent>(Names::kPopupEvent);
        auto* question = popups->GetPopup<Leaderboard::PopupPlayerName>();
        ASSERT_TRUE(question && question->Showing()) << "the first sign-in asks for a name";
        ASSERT_TRUE(ui().WaitUntilTakesInput(*question, 60));
        for (std::size_t i = 0; i < question->Name().size(); ++i) Platform::Input::QueueTypedBackspace();
        Platform::Input::QueueTypedText(name);
        ui().Wait(2);
        EXPECT_EQ(question->Name(), name);
        ASSERT_TRUE(ui().PressButton("OkButton"));
        ASSERT_TRUE(Await([&] { return Board() && Board()->Showing(); })) << "the board never opened";
    }
    // The rows on the board as "rank name hearts", the player's own marked with '*'.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        Leaderboard::PopupLeaderboard* board = Board();
        if (!board) return out;
        auto add = [&](const Leaderboard::LeaderboardRowView& r) {
            if (!r.root || !r.root->ActiveSelf()) return;
            const bool own = r.band && r.band->sprite.name == board->ownBandSprite.name;
            out.push_back(r.rank->text + " " + r.name->text + " " + r.hearts->text + (own ? " *" : ""));
        };
        for (const auto& r : board->rows) add(r);
        add(board->ownRow);
        return out;
    }
    // `servers` gives the score server each start of a profile talks to, in turn (one for all
    // when empty: the url already set).
    void TwoProfilesAppearOnTheBoard(std::vector<std::string> servers = {}) {
        std::size_t start = 0;
        auto next = [&] {
            if (!servers.empty()) Services::ScoresOptions().url = servers[start++ % servers.size()];
        };
        next();
        StartProfile("anna");
        OpenBoardAs("Anna", 250);
        ASSERT_TRUE(Await([&] { return Rows() == std::vector<std::string>{"1 Anna 250 *"}; }))
            << ::testing::PrintToString(Rows());

        next();
        StartProfile("ben");
        OpenBoardAs("Ben", 1234.9);
        ASSERT_TRUE(Await([&] {
            return Rows() == std::vector<std::string>{"1 Ben 1,234 *", "2 Anna 250"};
        })) << ::testing::PrintToString(Rows());

        // Anna again, the next day: no question this time, and the board as Anna sees it.
        next();
        StartProfile("anna");
        Leaderboard::OpenLeaderboard();
        ASSERT_TRUE(Await([&] {
            return Rows() == std::vector<std::string>{"1 Ben 1,234", "2 Anna 250 *"};
        })) << ::testing::PrintToString(Rows());
    }

    fs::path root;
};

TEST_F(LeaderboardE2ETest, TwoProfilesAgainstOneScoreServerBothAppearOnTheBoard) {
    TestSupport::ScoreServerProcess server(TM_SCORES_EXE, (root / "server.db").string());
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    Services::ScoresOptions().url = server.Url();
    TwoProfilesAppearOnTheBoard();
    EXPECT_NE(server.Log().find("POST /boards/1/scores 200"), std::string::npos);
}

// Behind a load balancer: two servers on one PostgreSQL database, Anna on one, Ben on the other,
// then Anna on the second with the token the first gave her. Neither log holds the password.
TEST_F(LeaderboardE2ETest, TwoProfilesAgainstTwoServersOnOneDatabaseSeeOneBoard) {
    const std::string db = TestSupport::FreshPostgresDatabase();
    ASSERT_FALSE(db.empty());
    TestSupport::ScoreServerProcess a(TM_SCORES_EXE, db, {}, (root / "a.log").string());
    TestSupport::ScoreServerProcess b(TM_SCORES_EXE, db, {}, (root / "b.log").string());
    std::string error;
    ASSERT_TRUE(a.Start(error)) << error;
    ASSERT_TRUE(b.Start(error)) << error;
    TwoProfilesAppearOnTheBoard({a.Url(), b.Url(), b.Url()});
    EXPECT_NE(a.Log().find("POST /boards/1/scores 200"), std::string::npos);
    EXPECT_NE(b.Log().find("POST /boards/1/scores 200"), std::string::npos);
    for (const auto* server : {&a, &b}) {
        EXPECT_NE(server->Log().find(":***@127.0.0.1"), std::string::npos) << server->Log();
        EXPECT_EQ(server->Log().find(TestSupport::PostgresCluster::kPassword), std::string::npos);
    }
}

TEST_F(LeaderboardE2ETest, TwoProfilesOnTheEmbeddedBoardBothAppearOnIt) {
    Services::ScoresOptions().url.clear();
    TwoProfilesAppearOnTheBoard();
    EXPECT_TRUE(fs::exists(root / "tile-meadow-scores.db")) << "the board is beside the profiles";
}

// Rank, name and hearts stand in columns: the longest name a player may take is cut at its
// column's edge, which ends before the heart.
TEST_F(LeaderboardE2ETest, ALongNameStaysInItsColumnClearOfTheHearts) {
    StartProfile("long");
    const std::string name = "Maximiliana Wolfberg";  // the longest a name may be
    ASSERT_EQ(name.size(), Scores::kMaxNameCodePoints);
    OpenBoardAs(name, 123456);
    ASSERT_TRUE(Await([&] { return !Rows().empty() && Rows().front() == "1 " + name + " 123,456 *"; }))
        << ::testing::PrintToString(Rows());
    const Leaderboard::LeaderboardRowView& row = Board()->rows.front();
    auto rectOf = [](const Platform::GameObject* g) {
        return g->GetComponent<Platform::RectTransform>()->GetScreenRect();
    };
    const Platform::GameObject* column = row.name->gameObject()->Parent();
    ASSERT_NE(column->GetComponent<Platform::Mask>(), nullptr) << "the name is not cut at its column";
    const Platform::Rect rank = rectOf(row.rank->gameObject()), names = rectOf(column),
                         heart = rectOf(row.root->Find("HeartIcon")),
                         hearts = rectOf(row.hearts->gameObject());
    EXPECT_LE(rank.x + rank.width, names.x);
    EXPECT_LE(names.x + names.width, heart.x) << "the name column runs under the heart";
    EXPECT_LE(heart.x + heart.width, hearts.x);
    EXPECT_LE(hearts.x + hearts.width, rectOf(row.root.Get()).x + rectOf(row.root.Get()).width);
}

TEST_F(LeaderboardE2ETest, APlayerOutsideTheBestTenSeesTheirOwnRowBelowThem) {
    TestSupport::ScoreServerProcess server(TM_SCORES_EXE, (root / "server.db").string());
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    Scores::HttpScoreStore seeder(server.Url());
    for (int i = 1; i <= 11; ++i) {
        Scores::Session s;
        ASSERT_TRUE(seeder.SignIn("P" + std::to_string(i), "seed" + std::to_string(i), s));
        std::int64_t best = 0;
        ASSERT_TRUE(seeder.Report(s.token, 1, 1000 - i, best));
    }
    Services::ScoresOptions().url = server.Url();
    StartProfile("anna");
    OpenBoardAs("Anna", 5);
    ASSERT_TRUE(Await([&] { return Rows().size() == 11 && Rows().back() == "12 Anna 5 *"; }))
        << ::testing::PrintToString(Rows());
    EXPECT_EQ(Rows().front(), "1 P1 999");
    EXPECT_EQ(Rows()[9], "10 P10 990");
}

TEST_F(LeaderboardE2ETest, AnUnreachableServerLeavesThePlayerSignedOutWithAToast) {
    Services::ScoresOptions().url = "http://127.0.0.1:1";
    Services::ScoresOptions().playerName = "Anna";
    StartProfile("anna");
    Leaderboard::OpenLeaderboard();
    ASSERT_TRUE(Await([&] { return ui().ShowsText("The leaderboard cannot be reached right now."); }));
    EXPECT_FALSE(Leaderboard::LeaderboardUtility::SignedIn());
    EXPECT_FALSE(Board()->Showing());
}

}  // namespace
