#include "puzzle/layout_designer.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/random.h"
#include "puzzle/deal.h"
#include "puzzle/solver.h"
#include "support/slow_build.h"

namespace Puzzle {
namespace {

// The sanitizer build runs several times slower; fewer deals still hold every rule.
#ifdef TM_SLOW_BUILD
constexpr int kDeals = 10;
#else
constexpr int kDeals = 40;
#endif

// Small boards and few deals keep a design run to a fraction of a second.
DesignTarget SmallTarget(Symmetry symmetry) {
    DesignTarget t;
    t.tiles = 36;
    t.layers = 2;
    t.symmetry = symmetry;
    t.winRate = 0.9;
    t.tolerance = 0.1;
    t.shuffleRate = 0.2f;
    t.tileSlack = 0.3;
    return t;
}

DesignOptions FewDeals(int threads = 1) {
    DesignOptions o;
    o.threads = threads;
    o.judge.deals = kDeals;
    o.judge.quickDeals = kDeals / 2;
    o.maxCandidates = 200;
    o.batch = 8;
    return o;
}

LevelTemplate Grid(int w, int h) {
    LevelTemplate t;
    t.name = "grid";
    t.maxStackCount = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.tiles.push_back({static_cast<float>(x), static_cast<float>(-y), 0, {1, 1}});
    return t;
}

TEST(LayoutDesignerTest, KeptCandidatePassesTheCheckAndEveryDealIsWinnableOrDealtAgain) {
    for (const Symmetry s : {Symmetry::Mirror, Symmetry::Rotational, Symmetry::None}) {
        const DesignTarget target = SmallTarget(s);
        const auto result = DesignLevel(target, 11, {}, {}, FewDeals());
        ASSERT_TRUE(result) << ToString(s);
        const LevelTemplate& level = result->level;
        EXPECT_TRUE(ValidateTemplate(level, 20).empty()) << ToString(s);
        EXPECT_FALSE(level.name.empty());
        EXPECT_TRUE(result->verdict.kept);
        EXPECT_LE(std::abs(result->verdict.winRate - target.winRate), target.tolerance);
        // The proof again, from the file's own text: what ships is what was judged.
        const auto reread = ParseLevelTemplate(TemplateJson(level), "designed.json");
        ASSERT_TRUE(reread) << reread.error;
        const PuzzleModel model = PuzzleModel::FromTemplate(*reread.value);
        for (std::uint64_t seed = 0; seed < static_cast<std::uint64_t>(kDeals); ++seed) {
            Platform::SeededRandom dealt(seed);
            const auto deal = DealPlayableIcons(*reread.value, dealt);
            ASSERT_TRUE(deal);
            EXPECT_EQ(Solve(model, deal->icons, 2'000'000).outcome, SolveOutcome::Winnable)
                << ToString(s) << " seed " << seed;
        }
        // The symmetry asked for holds over every layer.
        std::set<std::tuple<int, int, int>> cells;
        for (const LayoutCell& c : LayoutCells(level)) cells.insert({c.qx, c.qy, c.layer});
        int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
        for (const auto& [x, y, l] : cells) {
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
            maxY = std::max(maxY, y);
        }
        for (const auto& [x, y, l] : cells) {
            if (s == Symmetry::Mirror) {
                EXPECT_TRUE(cells.contains({minX + maxX - x, y, l}));
            } else if (s == Symmetry::Rotational) {
                EXPECT_TRUE(cells.contains({minX + maxX - x, minY + maxY - y, l}));
            }
        }
    }
}

TEST(LayoutDesignerTest, SameSeedGivesTheSameFileOnAnyNumberOfThreads) {
    const DesignTarget target = SmallTarget(Symmetry::Mirror);
    const auto one = DesignLevel(target, 5, {}, {}, FewDeals(1));
    const auto four = DesignLevel(target, 5, {}, {}, FewDeals(4));
    const auto other = DesignLevel(target, 6, {}, {}, FewDeals(1));
    ASSERT_TRUE(one && four && other);
    EXPECT_EQ(TemplateJson(one->level), TemplateJson(four->level));
    EXPECT_EQ(one->tried, four->tried);
    EXPECT_NE(TemplateJson(one->level), TemplateJson(other->level));
}

TEST(LayoutDesignerTest, DifferenceIsTakenAfterTheBestShiftAndMirror) {
    const LevelTemplate grid = Grid(5, 4);
    LevelTemplate moved = grid;
    for (TemplateTile& t : moved.tiles) t.x = -(t.x + 0.5f);  // mirrored and half a tile over
    EXPECT_DOUBLE_EQ(LayoutDifference(grid, moved), 0.0);
    LevelTemplate bitten = grid;
    bitten.tiles.resize(bitten.tiles.size() - 2);  // two of twenty cells gone: a near-copy
    EXPECT_LT(LayoutDifference(grid, bitten), kNearCopyDifference);
    LevelTemplate lifted = grid;
    for (std::size_t i = 0; i < 6; ++i) lifted.tiles[i].z = 0.1f;  // the same cells on another layer
    EXPECT_GE(LayoutDifference(grid, lifted), kNearCopyDifference);
    EXPECT_GE(LayoutDifference(grid, Grid(3, 3)), kNearCopyDifference);
}

TEST(LayoutDesignerTest, NearCopyOfTheSetIsRefused) {
    const DesignTarget target = SmallTarget(Symmetry::Mirror);
    const auto first = DesignLevel(target, 5, {}, {}, FewDeals());
    ASSERT_TRUE(first);
    // The same run against a set that already holds its layout keeps a later candidate.
    const auto second = DesignLevel(target, 5, {&first->level}, {first->level.name}, FewDeals());
    ASSERT_TRUE(second);
    EXPECT_GT(second->tried, first->tried);
    EXPECT_GE(LayoutDifference(first->level, second->level), kNearCopyDifference);
    EXPECT_NE(first->level.name, second->level.name);
}

TEST(LayoutDesignerTest, JudgeRefusesWhatMissesTheTarget) {
    DesignTarget target = SmallTarget(Symmetry::Mirror);
    LevelTemplate grid = Grid(6, 5);  // one open layer: every deal is won
    grid.repeatRate = 0.5f;
    JudgeOptions options;
    options.deals = 20;
    options.quickDeals = 10;
    target.winRate = 0.3;
    const Verdict hard = Judge(grid, target, options);
    EXPECT_FALSE(hard.kept);
    EXPECT_NE(hard.reason.find("win rate"), std::string::npos) << hard.reason;
    target.winRate = 1.0;
    EXPECT_TRUE(Judge(grid, target, options).kept);
    LevelTemplate odd = grid;
    odd.tiles.pop_back();  // 29 tiles: no deal in triples
    const Verdict unsound = Judge(odd, target, options);
    EXPECT_FALSE(unsound.sound);
    EXPECT_FALSE(unsound.kept);
}

TEST(LayoutDesignerTest, DraftsHaveNoStrayTilesAndFitTheBoard) {
    for (std::uint64_t seed = 0; seed < 60; ++seed) {
        DesignTarget target = SmallTarget(seed % 3 == 0 ? Symmetry::None : Symmetry::Mirror);
        target.tiles = 60 + static_cast<int>(seed % 4) * 20;
        target.layers = 2 + static_cast<int>(seed % 4);
        const auto draft = DraftLayout(target, seed, 20);
        if (!draft) continue;
        const LevelTemplate& level = draft->level;
        EXPECT_EQ(level.tiles.size() % 3, 0u);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const TemplateTile& t : level.tiles) {
            minX = std::min(minX, t.x), maxX = std::max(maxX, t.x), minY = std::min(minY, t.y),
            maxY = std::max(maxY, t.y);
            int layerSize = 0;
            bool neighbour = false;
            for (const TemplateTile& o : level.tiles) {
                if (o.GetDeep() != t.GetDeep()) continue;
                ++layerSize;
                const bool same = o.x == t.x && o.y == t.y;
                neighbour = neighbour || (!same && std::abs(o.x - t.x) <= 1 && std::abs(o.y - t.y) <= 1);
            }
            EXPECT_TRUE(neighbour || layerSize == 1)
                << "seed " << seed << ": a stray tile at " << t.x << ", " << t.y;
        }
        EXPECT_LE(maxX - minX + 1, 8.0f) << seed;
        EXPECT_LE(maxY - minY + 1, 8.0f) << seed;
    }
}

TEST(LayoutDesignerTest, NamesComeFromTheWordListAndAreNotReused) {
    std::vector<std::string> taken;
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        const std::string name = DesignName("heart", seed % 3, taken);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), name), 0) << name;
        taken.push_back(name);
    }
    EXPECT_EQ(DesignName("ring", 9, {}), DesignName("ring", 9, {}));
}

}  // namespace
}  // namespace Puzzle
