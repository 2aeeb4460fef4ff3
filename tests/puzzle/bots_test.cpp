/*
 * Tests the bots that choose tiles, both on small hand-built positions and over whole deals of the
 * shipped levels. For a whole game, Deal turns a template and a seed into icons, and PlayOut keeps
 * asking the bot for a tile id until the level ends or the id cannot be picked. Position builds a
 * single BotState for direct calls to ChooseTile, where -1 means no tile. Bots that draw at random
 * are checked by giving two of them the same seed and comparing their picks.
 */
#include "puzzle/bots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "puzzle/deal.h"
#include "puzzle/level_template.h"
#include "scenes/game_content.h"

namespace Puzzle {
namespace {

// Loaded on the first call and kept for the whole run, so pointers and references to its templates
// stay valid. A failed load reports an error and leaves an empty sequence, over which a loop would
// pass without testing anything; callers therefore check for content first.
const LevelSequence& Shipped() {
    static const LevelSequence sequence = [] {
        LoadResult<LevelSequence> r =
            LoadLevelSequence(std::filesystem::path(Content::BuiltInContentDir()) / "levels");
        EXPECT_TRUE(r) << r.error;
        return r ? std::move(*r.value) : LevelSequence{};
    }();
    return sequence;
}

// The generator is new on each call, so a template and seed give the same icons each time and
// different bots can play the same deal. DealIcons deals nothing for a tile count that is not a
// multiple of three, so value() needs templates that divide evenly.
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
                // A level is won by clearing the whole board, so a win takes exactly one pick per
                // tile.
                EXPECT_EQ(run.picks, model.TileCount()) << t.sourceName;
            }
        }
    }
    ASSERT_GT(played, 0);
    // Nine wins in ten, kept in whole numbers: of 30 games at least 27 must be won, as 270 >= 270.
    // With nothing played it would read 0 >= 0, hence the check before it.
    EXPECT_GE(won * 10, played * 9) << won << " of " << played;
}

// Ids are 100 plus the index, so an index returned by mistake cannot pass for an id. Tiles are one
// wide and start two apart, so none overlaps another, and all are free.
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
    // In the second case six of seven slots are taken: any icon but 2 fills the last one without a
    // triple, and icon 2 sits at index 2, id 102. In the third, icons 5 and 6 have one tile each
    // while icon 1 has three, and the first of those, 101, is expected.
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
        // Budget 0 leaves the look-ahead on its own; both ways of choosing must name the same
        // tile.
        for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{50'000}}) {
            StrongBot bot(budget);
            EXPECT_EQ(bot.ChooseTile(c.state), c.expected) << c.what << ", budget " << budget;
        }
    }
}

TEST(StrongBotTest, NamesNoTileWhenNoneCanBePicked) {
    StrongBot bot;
    EXPECT_EQ(bot.ChooseTile(Position({}, {})), -1);
    // The tile is free, but three icons already fill a tray of three.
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
    // Both free ids must turn up within the 50 draws, which a bot stuck on the first free tile
    // would fail.
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_EQ(a.ChooseTile(Position({0}, {1, 2, 3}, 3)), -1);
}

// Names a covered tile on purpose, to see how PlayOut treats a pick the rules forbid.
class CoveredPicker final : public IBot {
  public:
    int ChooseTile(const BotState& state) override {
        for (const BotTile& t : state.board)
            if (!t.free) return t.id;
        return -1;
    }
};

TEST(PlayOutTest, StopsWhenTheBotNamesAnUnpickableTile) {
    // Tiles 0 and 1 share one square, with 1 in the deeper layer and so covered. The bot names 1,
    // and the run must end there with no pick counted.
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
    // Tile 2 lies apart and is free. Its icon 7 moves to the tray, which leaves tiles 0 and 1 on
    // the board.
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

namespace Puzzle {
namespace {

// Plays a deal to the end and keeps the picks the bot named.
struct Recorder final : IBot {
    explicit Recorder(IBot& inner) : bot(inner) {}
    int ChooseTile(const BotState& state) override {
        // Stored before PlayOut judges it, so a refused pick or a -1 is recorded too.
        picks.push_back(bot.ChooseTile(state));
        return picks.back();
    }
    // Held by reference: the wrapped bot must outlive the recorder.
    IBot& bot;
    std::vector<int> picks;
};

std::pair<bool, std::vector<int>> Game(const LevelTemplate& t, std::uint64_t deal, IBot& bot) {
    Recorder r(bot);
    const bool won = PlayOut(PuzzleModel::FromTemplate(t), Deal(t, deal), r).won;
    return {won, r.picks};
}

TEST(SkillBotTest, ReplaysFromItsSeedAndSkillZeroIsTheGreedyPlayer) {
    ASSERT_GT(Shipped().loop.size(), 10u);
    const LevelTemplate& t = Shipped().loop[10];
    // Holds the distinct pick sequences; at least four of the six seeds must lead to different
    // games.
    std::set<std::vector<int>> games;
    for (std::uint64_t seed = 0; seed < 6; ++seed) {
        SkillBot a(0.5, seed), b(0.5, seed);
        const auto first = Game(t, 1, a);
        EXPECT_EQ(first, Game(t, 1, b)) << "seed " << seed;
        games.insert(first.second);
        // At skill 0 every pick is a glance, drawn as GreedyBot draws its ties.
        SkillBot glancer(0.0, seed);
        // The two games match only if both bots draw their ties from the same stream, and the xor
        // gives the greedy bot the seed for that. With the plain seed they could part at the first
        // tie.
        GreedyBot greedy(seed ^ 0x5DEECE66Dull);
        EXPECT_EQ(Game(t, 1, glancer), Game(t, 1, greedy)) << "seed " << seed;
    }
    // The seed decides which picks are glances: one deal, several games.
    EXPECT_GT(games.size(), 3u);
}

TEST(SkillBotTest, MoreSkillWinsMoreAndTheModelIsAsNamed) {
    // A mid-sized board of four layers or more: deep enough for a glance to go wrong, small
    // enough to look ahead quickly.
    const LevelTemplate* mid = nullptr;
    // Keeps the largest template that qualifies; on equal size the earlier one stays.
    for (const LevelTemplate& l : Shipped().loop) {
        std::set<int> layers;
        for (const TemplateTile& tile : l.tiles) layers.insert(tile.GetDeep());
        if (l.tiles.size() <= 60 && layers.size() >= 4 && (!mid || l.tiles.size() > mid->tiles.size()))
            mid = &l;
    }
    ASSERT_NE(mid, nullptr);
    const LevelTemplate& t = *mid;
    int greedyWins = 0, carefulWins = 0;
    for (std::uint64_t deal = 0; deal < 10; ++deal) {
        GreedyBot greedy(deal);
        greedyWins += Game(t, deal, greedy).first ? 1 : 0;
        SkillBot careful(1.0, deal);
        carefulWins += Game(t, deal, careful).first ? 1 : 0;
    }
    // Both bots play the same ten deals, and the careful one must win at least four more: against
    // 5 greedy wins it needs 9.
    EXPECT_GT(carefulWins, greedyWins + 3)
        << t.sourceName << ": " << carefulWins << " against " << greedyWins;

    // The mistake rate is one minus the skill, so 0.6 gives 0.4. Skills outside 0 to 1 count as
    // the nearer end: -1 behaves as 0 and 2 as 1.
    const struct {
        double skill;
        int depth;
        double mistakes;
    } cases[] = {{0.0, 2, 1.0}, {0.6, 2, 0.4}, {0.9, 3, 0.1}, {1.0, 3, 0.0}, {-1.0, 2, 1.0}, {2.0, 3, 0.0}};
    for (const auto& c : cases) {
        const SkillBot bot(c.skill, 1);
        EXPECT_EQ(bot.LookAheadDepth(), c.depth) << c.skill;
        // Compared with a tolerance because 1 - 0.9 is not exactly 0.1 in floating point.
        EXPECT_NEAR(bot.MistakeRate(), c.mistakes, 1e-9) << c.skill;
    }
}

TEST(GreedyBotTest, FinishesATripleAndKeepsTheTrayFromFilling) {
    BotState s;
    s.maxStackCount = 4;
    s.tray = {7, 7, 3};
    const auto tile = [](int id, int icon) {
        return BotTile{id, icon, {static_cast<float>(id) * 2, 0}, {static_cast<float>(id) * 2 + 1, 1},
                       0,  true};
    };
    s.board = {tile(0, 5), tile(1, 5), tile(2, 7), tile(3, 9)};
    // Tile 2 brings the third 7; any other tile would fill the fourth slot. Ties are drawn from
    // the seed, so several seeds show that this choice does not hang on luck.
    for (std::uint64_t seed = 0; seed < 5; ++seed) EXPECT_EQ(GreedyBot(seed).ChooseTile(s), 2);
    // Nothing finishes a triple and one slot is left: a pair partner would fill the tray just as
    // a fresh icon would, so any free tile will do, but a full tray names none.
    s.board = {tile(0, 5), tile(1, 3)};
    EXPECT_NE(GreedyBot(1).ChooseTile(s), -1);
    s.tray = {7, 7, 3, 3};
    EXPECT_EQ(GreedyBot(1).ChooseTile(s), -1);
    // With room, an icon already waiting comes before a fresh one.
    s.maxStackCount = 7;
    s.tray = {3};
    // The board is still icons 5 and 3, and tile 1 matches the 3 in the tray.
    for (std::uint64_t seed = 0; seed < 5; ++seed) EXPECT_EQ(GreedyBot(seed).ChooseTile(s), 1);
}

TEST(MakeBotByNameTest, KnowsTheNamedPlayers) {
    for (const char* good : {"strong", "random", "greedy", "skill:0", "skill:0.7", "skill:1"})
        EXPECT_NE(MakeBotByName(good, 1), nullptr) << good;
    // A name is held to more than the constructor: SkillBot accepts a skill beyond 1 and limits
    // it, while "skill:1.5" gives no bot at all.
    for (const char* bad :
         {"", "Strong", "skill:", "skill:1.5", "skill:-0.1", "skill:0.7x", "skill:abc", "fast"})
        EXPECT_EQ(MakeBotByName(bad, 1), nullptr) << bad;
    auto bot = MakeBotByName("skill:0.7", 1);
    ASSERT_NE(dynamic_cast<SkillBot*>(bot.get()), nullptr);
    EXPECT_DOUBLE_EQ(dynamic_cast<SkillBot*>(bot.get())->Skill(), 0.7);
}

}  // namespace
}  // namespace Puzzle
