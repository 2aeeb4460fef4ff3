#include "puzzle/bots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "puzzle/deal.h"
#include "puzzle/level_template.h"

namespace Puzzle {
namespace {

const LevelSequence& Shipped() {
    static const LevelSequence sequence = [] {
        LoadResult<LevelSequence> r = LoadLevelSequence(std::filesystem::path(TM_CONTENT_DIR) / "levels");
        EXPECT_TRUE(r) << r.error;
        return r ? std::move(*r.value) : LevelSequence{};
    }();
    return sequence;
}

std::vector<int> Deal(const LevelTemplate& t, std::uint64_t seed) {
    Platform::SeededRandom random(seed);
    return DealIcons(t, random).value();
}

TEST(StrongBotTest, WinsEveryIntroductoryDeal) {
    ASSERT_FALSE(Shipped().levelUp.empty());
    for (const LevelTemplate& t : Shipped().levelUp) {
        const PuzzleModel model = PuzzleModel::FromTemplate(t);
        for (std::uint64_t seed = 0; seed < 20; ++seed) {
            StrongBot planner;
            EXPECT_TRUE(PlayOut(model, Deal(t, seed), planner).won) << t.sourceName << " seed " << seed;
            // Without the solver the look-ahead alone must still manage the teaching levels.
            StrongBot lookAheadOnly(0);
            EXPECT_TRUE(PlayOut(model, Deal(t, seed), lookAheadOnly).won) << t.sourceName << " seed " << seed;
        }
    }
}

TEST(StrongBotTest, WinsMostLoopDeals) {
    int played = 0, won = 0;
    for (const LevelTemplate& t : Shipped().loop) {
        const PuzzleModel model = PuzzleModel::FromTemplate(t);
        for (std::uint64_t seed = 0; seed < 3; ++seed) {
            StrongBot bot;
            const BotRun run = PlayOut(model, Deal(t, seed), bot);
            ++played;
            won += run.won ? 1 : 0;
            if (run.won) {
                EXPECT_EQ(run.picks, model.TileCount()) << t.sourceName;
            }
        }
    }
    ASSERT_GT(played, 0);
    EXPECT_GE(won * 10, played * 9) << won << " of " << played;
}

BotState Position(std::vector<int> freeIcons, std::vector<int> tray, int maxStackCount = 7) {
    BotState s;
    s.maxStackCount = maxStackCount;
    s.tray = std::move(tray);
    for (std::size_t i = 0; i < freeIcons.size(); ++i) {
        const float x = 2.0f * static_cast<float>(i);
        s.board.push_back({100 + static_cast<int>(i), freeIcons[i], {x, 0}, {x + 1, 1}, 0, true});
    }
    return s;
}

TEST(StrongBotTest, CompletesTriplesAndKeepsTheTrayAlive) {
    const struct {
        const char* what;
        BotState state;
        int expected;
    } cases[] = {
        {"finishes the waiting pair", Position({1, 0, 2}, {0, 0}), 101},
        {"one slot left: only the triple saves the level", Position({3, 4, 2, 5, 6}, {0, 0, 1, 1, 2, 2}),
         102},
        {"starts an icon it can finish", Position({5, 1, 1, 1, 6}, {}), 101},
    };
    for (const auto& c : cases) {
        for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{50'000}}) {
            StrongBot bot(budget);
            EXPECT_EQ(bot.ChooseTile(c.state), c.expected) << c.what << ", budget " << budget;
        }
    }
}

TEST(StrongBotTest, NamesNoTileWhenNoneCanBePicked) {
    StrongBot bot;
    EXPECT_EQ(bot.ChooseTile(Position({}, {})), -1);
    EXPECT_EQ(bot.ChooseTile(Position({0}, {1, 2, 3}, 3)), -1);
}

TEST(RandomBotTest, PicksOnlyFreeTilesAndReplaysFromItsSeed) {
    BotState s = Position({0, 1, 2, 3}, {});
    s.board[1].free = false;
    s.board[3].free = false;
    RandomBot a(9), b(9);
    std::set<int> chosen;
    for (int i = 0; i < 50; ++i) {
        const int pick = a.ChooseTile(s);
        EXPECT_TRUE(pick == 100 || pick == 102) << pick;
        EXPECT_EQ(pick, b.ChooseTile(s));
        chosen.insert(pick);
    }
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_EQ(a.ChooseTile(Position({0}, {1, 2, 3}, 3)), -1);
}

class CoveredPicker final : public IBot {
  public:
    int ChooseTile(const BotState& state) override {
        for (const BotTile& t : state.board)
            if (!t.free) return t.id;
        return -1;
    }
};

TEST(PlayOutTest, StopsWhenTheBotNamesAnUnpickableTile) {
    const PuzzleModel model(
        {{{-0.5f, -0.5f}, {0.5f, 0.5f}, 0}, {{-0.5f, -0.5f}, {0.5f, 0.5f}, 1}, {{2, 0}, {3, 1}, 0}}, 7);
    CoveredPicker bot;
    const BotRun run = PlayOut(model, {0, 0, 0}, bot);
    EXPECT_FALSE(run.won);
    EXPECT_EQ(run.picks, 0);
}

TEST(MakeBotStateTest, ShowsTheBoardAndTrayAsAPlayerSeesThem) {
    const PuzzleModel model(
        {{{-0.5f, -0.5f}, {0.5f, 0.5f}, 0}, {{-0.5f, -0.5f}, {0.5f, 0.5f}, 1}, {{2, 0}, {3, 1}, 0}}, 5);
    const std::vector<int> icons = {7, 8, 7};
    PlayState s = PlayState::Start(model);
    Pick(model, icons, s, 2);
    const BotState view = MakeBotState(model, icons, s);
    EXPECT_EQ(view.maxStackCount, 5);
    EXPECT_EQ(view.tray, std::vector<int>{7});
    ASSERT_EQ(view.board.size(), 2u);
    EXPECT_EQ(view.board[0].id, 0);
    EXPECT_TRUE(view.board[0].free);
    EXPECT_EQ(view.board[1].icon, 8);
    EXPECT_FALSE(view.board[1].free);
    EXPECT_EQ(view.board[1].deep, 1);
}

}  // namespace
}  // namespace Puzzle
