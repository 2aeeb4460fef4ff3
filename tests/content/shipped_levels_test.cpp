// The generated levels as shipped: each passes the checks, its deals are winnable, and the modelled
// player's win rate lies on the curve it was made for. The full 200-deal proof is the level
// tool's stats run; this is the bounded re-check that catches a hand edit or a changed rule.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "platform/random.h"
#include "puzzle/deal.h"
#include "puzzle/layout_designer.h"
#include "puzzle/level_template.h"
#include "puzzle/solver.h"
#include "scenes/game_content.h"
#include "support/slow_build.h"

namespace {

namespace fs = std::filesystem;
using namespace Puzzle;

// The sanitizer build runs several times slower: it proves fewer deals and measures every
// tenth level, which still covers every rule.
#ifdef TM_SLOW_BUILD
constexpr int kProvenDeals = 4;
constexpr int kMeasuredEvery = 10;
#else
constexpr int kProvenDeals = 20;
constexpr int kMeasuredEvery = 1;
#endif
constexpr int kPlayerDeals = 50;

struct Target {
    double winRate = 0;
    bool breather = false;
};

fs::path LevelsDir() {
    return fs::path(Content::ContentDir()) / "levels";
}

TEST(ShippedLevelsTest, FiveHundredDistinctLevelsThenTheLoop) {
    const LoadResult<LevelSequence> seq = LoadLevelSequence(LevelsDir());
    ASSERT_TRUE(seq) << seq.error;
    ASSERT_EQ(seq.value->levelUp.size(), 5u);
    ASSERT_EQ(seq.value->loop.size(), 495u);
    std::set<std::string> names, files;
    for (const auto* list : {&seq.value->levelUp, &seq.value->loop})
        for (const LevelTemplate& t : *list) {
            EXPECT_TRUE(names.insert(t.name).second) << "name used twice: " << t.name;
            EXPECT_TRUE(files.insert(TemplateJson(t)).second) << "layout shipped twice: " << t.sourceName;
        }
    // Level 501 is the first loop level again, not an introductory one.
    EXPECT_EQ(seq.value->GetBoardTemplate(500), &seq.value->loop.front());
    EXPECT_EQ(seq.value->GetBoardTemplate(499), &seq.value->loop.back());
    EXPECT_EQ(fs::path(seq.value->loop.back().sourceName).filename(), "gen_500.json");
}

TEST(ShippedLevelsTest, GeneratedLevelsAreSoundWinnableAndOnTheCurve) {
    std::ifstream in(LevelsDir() / "curve.json");
    const nlohmann::json curve = nlohmann::json::parse(in);
    const double tolerance = curve.at("tolerance").get<double>();
    std::map<int, Target> targets;
    for (const auto& l : curve.at("levels"))
        targets[l.at("level").get<int>()] = {l.at("winRate").get<double>(), l.value("breather", false)};
    const LoadResult<LevelSequence> seq = LoadLevelSequence(LevelsDir());
    ASSERT_TRUE(seq) << seq.error;
    std::vector<const LevelTemplate*> generated;
    for (const LevelTemplate& t : seq.value->loop)
        if (fs::path(t.sourceName).filename().string().rfind("gen_", 0) == 0) generated.push_back(&t);
    ASSERT_EQ(generated.size(), targets.size());

    std::vector<std::string> problems(generated.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k = next++; k < generated.size(); k = next++) {
            const LevelTemplate& level = *generated[k];
            const std::string file = fs::path(level.sourceName).filename().string();
            const int number = std::stoi(file.substr(4, 3));
            std::string& out = problems[k];
            // Level n is the (n - 41)th generated file; the sequence keeps them in curve order.
            if (number != 41 + static_cast<int>(k)) out += file + ": out of curve order; ";
            for (const std::string& p : ValidateTemplate(level, 20)) out += p + "; ";
            const PuzzleModel model = PuzzleModel::FromTemplate(level);
            for (int s = 0; s < kProvenDeals; ++s) {
                Platform::SeededRandom dealt(static_cast<std::uint64_t>(s));
                const auto deal = DealPlayableIcons(level, dealt);
                if (!deal || Solve(model, deal->icons, 2'000'000).outcome != SolveOutcome::Winnable)
                    out +=
                        file + ": the game's deal of seed " + std::to_string(s) + " is not proven winnable; ";
            }
            if (k % kMeasuredEvery != 0) continue;
            const auto target = targets.find(number);
            if (target == targets.end()) {
                out += file + ": not in curve.json; ";
                continue;
            }
            const double win = PlayerWinRate(level, kPlayerDeals, 0.4);
            if (std::abs(win - target->second.winRate) > tolerance + 1e-9)
                out += file + ": win rate " + std::to_string(win) + " over " + std::to_string(kPlayerDeals) +
                       " deals, target " + std::to_string(target->second.winRate) + "; ";
        }
    };
    std::vector<std::thread> pool;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    for (const std::string& p : problems) EXPECT_TRUE(p.empty()) << p;
}

}  // namespace
