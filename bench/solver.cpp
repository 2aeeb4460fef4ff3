// Solver speed on the largest shipped templates: positions expanded per second.
#include "puzzle/solver.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/random.h"
#include "puzzle/deal.h"
#include "puzzle/level_template.h"
#include "scenes/game_content.h"

namespace {

using namespace Puzzle;

const LevelTemplate& Template(const char* file) {
    static std::map<std::string, LevelTemplate> cache;
    auto it = cache.find(file);
    if (it == cache.end()) {
        LoadResult<LevelTemplate> r =
            LoadLevelTemplate(std::filesystem::path(Content::BuiltInContentDir()) / "levels" / file);
        if (!r) throw std::runtime_error(r.error);
        it = cache.emplace(file, std::move(*r.value)).first;
    }
    return it->second;
}

// Full searches with a fixed budget on a hard deal of a big template; reports nodes per second.
void BM_SolveBudget(benchmark::State& state, const char* file, std::uint64_t seed) {
    const LevelTemplate& level = Template(file);
    Platform::SeededRandom random(seed);
    const std::vector<int> icons = *DealIcons(level, random);
    const PuzzleModel model = PuzzleModel::FromTemplate(level);
    SolveOptions options;
    options.budgetNodes = static_cast<std::uint64_t>(state.range(0));
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        const SolveResult r = Solve(model, icons, PlayState::Start(model), options);
        nodes += r.nodes;
        benchmark::DoNotOptimize(r.outcome);
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    state.counters["tiles"] = static_cast<double>(model.TileCount());
}

// Seed 156 of "Octagon" is the slowest of seeds 0 ... 199 of three hard late templates
// (Octagon, Heart of Gold, Monarch): about a quarter of a million positions.
BENCHMARK_CAPTURE(BM_SolveBudget, octagon_129_tiles, "loop_31.json", 156)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Typical deals: time to find a winning order across seeds of the biggest template.
void BM_SolveTypicalDeals(benchmark::State& state) {
    const LevelTemplate& level = Template("loop_35.json");
    const PuzzleModel model = PuzzleModel::FromTemplate(level);
    std::uint64_t seed = 0, nodes = 0;
    for (auto _ : state) {
        Platform::SeededRandom random(seed++ % 32);
        const std::vector<int> icons = *DealIcons(level, random);
        const SolveResult r = Solve(model, icons, 1'000'000);
        nodes += r.nodes;
        benchmark::DoNotOptimize(r.outcome);
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveTypicalDeals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
