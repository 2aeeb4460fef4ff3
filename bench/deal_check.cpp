// What the solver's look at a new deal adds to a level start, on the largest shipped template:
// the deal alone against the deal with its check (the model of the board built, the solver run
// within the level start's budget, and any re-deal). Seeds cycle, so the figure is an average
// over typical deals; the worst case is one search of the whole budget, also measured.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/random.h"
#include "puzzle/deal.h"
#include "puzzle/level_template.h"
#include "puzzle/solver.h"
#include "scenes/game_content.h"

namespace {

using namespace Puzzle;

const LevelTemplate& Largest() {
    static const LevelTemplate largest = [] {
        const LoadResult<LevelSequence> seq =
            LoadLevelSequence(std::filesystem::path(Content::BuiltInContentDir()) / "levels");
        if (!seq) throw std::runtime_error(seq.error);
        const LevelTemplate* best = nullptr;
        for (const auto* list : {&seq.value->levelUp, &seq.value->loop})
            for (const LevelTemplate& t : *list)
                if (!best || t.tiles.size() > best->tiles.size()) best = &t;
        return *best;
    }();
    return largest;
}

void BM_DealOnly(benchmark::State& state) {
    const LevelTemplate& level = Largest();
    std::uint64_t seed = 0;
    for (auto _ : state) {
        Platform::SeededRandom random(seed++ % 64);
        benchmark::DoNotOptimize(DealIcons(level, random));
    }
    state.counters["tiles"] = static_cast<double>(level.tiles.size());
}
BENCHMARK(BM_DealOnly)->Unit(benchmark::kMicrosecond);

void BM_DealChecked(benchmark::State& state) {
    const LevelTemplate& level = Largest();
    std::uint64_t seed = 0;
    for (auto _ : state) {
        Platform::SeededRandom random(seed++ % 64);
        benchmark::DoNotOptimize(DealPlayableIcons(level, random));
    }
    state.counters["tiles"] = static_cast<double>(level.tiles.size());
}
BENCHMARK(BM_DealChecked)->Unit(benchmark::kMicrosecond);

// The longest a check can take: a deal whose search spends the level start's whole budget
// undecided (the first such seed), timed on its own.
void BM_CheckWholeBudget(benchmark::State& state) {
    const LevelTemplate& level = Largest();
    const PuzzleModel model = PuzzleModel::FromTemplate(level);
    SolveOptions options;
    options.budgetNodes = kDealCheckBudget;
    options.maxMemoEntries = kDealCheckBudget;
    std::vector<int> icons;
    std::uint64_t seed = 0;
    for (; seed < 1000; ++seed) {
        Platform::SeededRandom random(seed);
        icons = *DealIcons(level, random);
        if (Solve(model, icons, PlayState::Start(model), options).outcome == SolveOutcome::Unknown) break;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Solve(model, icons, PlayState::Start(model), options));
    state.counters["seed"] = static_cast<double>(seed);
}
BENCHMARK(BM_CheckWholeBudget)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
