// The puzzle core on the largest shipped template: a whole deal played headless through the
// level objects, and the free-tile test and repaint the controller runs after every pick.
#include <benchmark/benchmark.h>

#include <string>

#include "persistence/money.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"
#include "puzzle/bots.h"
#include "puzzle/deal.h"
#include "puzzle/level_builder.h"
#include "puzzle/level_runner.h"
#include "puzzle/level_template.h"
#include "puzzle/solver.h"
#include "scenes/game_content.h"

namespace {

Puzzle::LevelTemplate Largest() {
    const auto seq = Puzzle::LoadLevelSequence(std::string(Content::BuiltInContentDir()) + "/levels");
    Puzzle::LevelTemplate best;
    if (!seq) return best;
    for (const auto* list : {&seq.value->levelUp, &seq.value->loop})
        for (const auto& t : *list)
            if (t.tiles.size() > best.tiles.size()) best = t;
    return best;
}

// Follows a winning order found before the clock starts, so the deal, not the bot, is measured.
class PlanBot final : public Puzzle::IBot {
  public:
    explicit PlanBot(std::vector<int> plan) : _plan(std::move(plan)) {}
    // Hands out the plan one pick at a time and gives -1 once it is used up.
    int ChooseTile(const Puzzle::BotState&) override { return _next < _plan.size() ? _plan[_next++] : -1; }

  private:
    std::vector<int> _plan;
    std::size_t _next = 0;
};

void BM_FullDealOfTheLargestTemplate(benchmark::State& state) {
    Platform::Log::SetEnabled(false);
    const Puzzle::LevelTemplate level = Largest();
    std::uint64_t seed = 0;
    std::vector<int> plan;
    // Tries seeds 0 to 19 until the solver finds a win within its budget; a deal that is lost or
    // undecided just moves on to the next seed.
    for (; seed < 20 && plan.empty(); ++seed) {
        Platform::SeededRandom random(seed);
        const auto icons = Puzzle::DealIcons(level, random);
        const auto model = Puzzle::PuzzleModel::FromTemplate(level);
        const auto solved = Puzzle::Solve(model, *icons, 2'000'000);
        if (solved.outcome == Puzzle::SolveOutcome::Winnable) plan = solved.pickOrder;
    }
    // The loop adds 1 even after the seed that worked: a plan found at seed 3 leaves the loop with
    // 4, and this restores 3. The plan fits only the deal of that very seed.
    --seed;
    int frames = 0;
    for (auto _ : state) {
        // A new bot for each run, because its place in the plan is never rewound.
        PlanBot bot(plan);
        const auto r = Puzzle::RunLevel(level, level.sourceName, seed, bot);
        frames = r.frames;
        // Also catches a plan that doesn't fit, such as when RunLevel deals other icons for this
        // seed than the search above did.
        if (r.outcome != Puzzle::RunOutcome::Cleared) state.SkipWithError("the planned deal was not cleared");
        benchmark::DoNotOptimize(r.goldEarned);
    }
    state.counters["tiles"] = static_cast<double>(level.tiles.size());
    state.counters["frames"] = frames;
    // frames is the count for one run, so this kind of counter multiplies it by the iterations
    // before dividing by the time: 600 frames in a 10 ms run give 60,000 per second.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullDealOfTheLargestTemplate)->Unit(benchmark::kMillisecond);

// A level set up and ready to play, with no tile picked yet. The world owns the scene that the two
// pointers lead into, so they are good only as long as the Board lives.
struct Board {
    Platform::World world;
    GameComponents::LevelView* level = nullptr;
    GameComponents::IBoardView* board = nullptr;

    Board() {
        Platform::Log::SetEnabled(false);
        Platform::Scene& scene = world.CreateScene("Bench");
        auto* icons = Platform::Assets::Create<GameComponents::IconResources>("BenchIcons");
        icons->textures = Puzzle::DefaultIconTextures();
        Puzzle::LevelBuildSettings settings;
        settings.iconResource = icons;
        // Seeded before the level is built and set up, so both benchmarks start from the same
        // random sequence.
        Platform::Random::Seed(1);
        level = Puzzle::InstantiateLevel(*Puzzle::BuildLevelTemplate(Largest(), settings, scene));
        level->Setup({});
        board = level->BoardView();
    }
};

void BM_IsTopCellOverTheBoard(benchmark::State& state) {
    Board b;
    for (auto _ : state) {
        int free = 0;
        // Tests each remaining cell once, so one iteration is the cost of a pass over the full
        // board, not of a single test.
        for (const auto& cell : b.board->ActiveCells()) free += b.board->IsTopCell(*cell) ? 1 : 0;
        benchmark::DoNotOptimize(free);
    }
    state.counters["tiles"] = static_cast<double>(b.board->ActiveCells().size());
}
BENCHMARK(BM_IsTopCellOverTheBoard)->Unit(benchmark::kMicrosecond);

void BM_UpdateCellStatus(benchmark::State& state) {
    Board b;
    // Nothing is picked between calls, so each iteration works on the same full set of cells.
    for (auto _ : state) b.board->UpdateCellStatus();
    state.counters["tiles"] = static_cast<double>(b.board->ActiveCells().size());
}
BENCHMARK(BM_UpdateCellStatus)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
