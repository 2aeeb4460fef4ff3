// The content check the game runs before its first scene, with the shipped sequence of five
// hundred levels: every template read and held to the design rules, and the whole check of the
// content folder (levels, texts, rewards, farm, layouts). It must stay well under a frame's worth
// of start-up time per hundred levels.
#include "scenes/content_check.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

#include "puzzle/level_template.h"
#include "scenes/game_content.h"

namespace {

using namespace Puzzle;

void BM_LevelTemplatesReadAndChecked(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::path(Content::BuiltInContentDir()) / "levels";
    std::size_t templates = 0;
    for (auto _ : state) {
        SequenceReport report = ReadLevelSequence(dir);
        if (!report.problems.empty()) throw std::runtime_error(report.problems.front());
        templates = 0;
        for (const auto* list : {&report.sequence.levelUp, &report.sequence.loop})
            for (const LevelTemplate& t : *list) {
                benchmark::DoNotOptimize(ValidateTemplate(t, 20));
                ++templates;
            }
    }
    state.counters["templates"] = static_cast<double>(templates);
}
BENCHMARK(BM_LevelTemplatesReadAndChecked)->Unit(benchmark::kMillisecond);

void BM_WholeContentCheck(benchmark::State& state) {
    const std::string dir = Content::BuiltInContentDir();
    for (auto _ : state) {
        const auto problems = Content::CheckContent(dir);
        if (!problems.empty()) throw std::runtime_error(problems.front());
    }
}
BENCHMARK(BM_WholeContentCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
