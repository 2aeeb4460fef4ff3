// The whole game as a player meets it: from nothing to the first frame in which a level answers
// taps (assets, the start-up scene, the game scene, the level built and faded in), and the frame
// time while a level is in play with coins flying to the gold counter. Headless runs measure the
// game's own work; with the SDL backend (TM_BENCH_SDL) the frame also draws on the software
// renderer in an offscreen window.
//
// The start-up wait (0.6 s) and the fade-in are game time: the headless loop steps through them in
// fixed 1/60 s frames, so the wall time below is the work of those frames, not the wait itself.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "persistence/saved_data_object.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"
#include "puzzle/level_generator.h"
#include "scenes/game_content.h"
#include "scenes/puzzle_scene.h"
#include "shell/dollar_fly_up.h"
#include "shell/text_localize.h"
#ifdef TM_BENCH_SDL
#include "platform/sdl/sdl_backend.h"
#endif

using namespace Platform;

namespace {

constexpr float kDt = 1.0f / 60;

// One run of the game on a data folder of its own, the way the executable starts it.
class Game {
  public:
    explicit Game(int levelIndex) {
        static int runs = 0;
        _data = std::filesystem::temp_directory_path() /
                ("tm_bench_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
        std::filesystem::remove_all(_data);
        std::filesystem::create_directories(_data);
        Log::SetEnabled(false);
        Assets::Clear();
        Files::SetPersistentDataPath(_data.string());
        Random::Seed(7);
        Clock::Freeze(DateTime(2026, 5, 4, DateTimeKind::Local).AddHours(10));
        Input::Reset();
        Camera::SetScreenSize(720, 1280);
        Audio::SetBackend(std::make_shared<NullAudioBackend>());
        Localization::SetDeviceLanguageOverride(Localization::SystemLanguage::English);
        world = std::make_unique<World>();
        Content::CreateAssets();
        if (auto* index = Assets::Find<DataManager::SavedDataIntObject>(Content::AssetNames::kLevelIndex))
            index->SetValue(levelIndex);
        Content::RegisterScenes(*world);
    }
    ~Game() {
        world.reset();
        Assets::Clear();
        std::filesystem::remove_all(_data);
        Log::SetEnabled(true);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    GameComponents::LevelView* Level() const {
        Scene* s = world->ActiveScene();
        auto* g = s ? s->FindObjectOfType<GameComponents::LevelGenerator>() : nullptr;
        return g ? dynamic_cast<GameComponents::LevelView*>(g->LevelViewInstance()) : nullptr;
    }
    // Loads the start-up scene and steps until a level takes taps; the frames it took.
    int StartAndWaitPlayable() {
        world->LoadSceneNow(0);
        int frames = 0;
        while (frames < 2000 && !(Level() && Level()->Playable())) {
            world->Step(kDt);
            ++frames;
        }
        return frames;
    }

    std::unique_ptr<World> world;

  private:
    std::filesystem::path _data;
};

void BM_StartupToPlayableLevel(benchmark::State& state) {
    const int levelIndex = static_cast<int>(state.range(0));
    int frames = 0;
    int tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>(levelIndex);
        state.ResumeTiming();
        frames = game->StartAndWaitPlayable();
        benchmark::DoNotOptimize(game->Level());
        state.PauseTiming();
        if (!game->Level() || !game->Level()->Playable()) {
            state.SkipWithError("the level never became playable");
            break;
        }
        tiles = static_cast<int>(game->Level()->BoardView()->ActiveCells().size());
        game.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["game_s"] = frames * kDt;
    state.counters["tiles"] = tiles;
}
// The tutorial level, a mid-size loop level and the largest one.
BENCHMARK(BM_StartupToPlayableLevel)->Arg(0)->Arg(16)->Arg(39)->Unit(benchmark::kMillisecond);

// Keeps about thirty coins in the air: a triple's worth from the tray every quarter second.
class CoinRain {
  public:
    void Frame(int frame) {
        auto* coins =
            Assets::Find<Shell::DollarFlyUpController>(Content::PuzzleAssetNames::kDollarFlyUpController);
        Shell::DollarFlyUpGenerator* generator = coins ? coins->Generator() : nullptr;
        if (!generator) return;
        if (frame % 15 == 0)
            generator->Generate({0.3f + 0.05f * static_cast<float>(frame % 7), 0.8f}, 8, 0, nullptr, [] {});
        // Flying coins are the active copies; the template and the returned ones are hidden.
        pending =
            static_cast<int>(generator->gameObject()->GetComponentsInChildren<Shell::DollarFlyUp>().size());
    }
    int pending = 0;
};

template <typename Draw>
void PlayFrames(benchmark::State& state, Game& game, Draw draw) {
    if (game.StartAndWaitPlayable() >= 2000) {
        state.SkipWithError("the level never became playable");
        return;
    }
    CoinRain rain;
    int frame = 0;
    for (; frame < 120; ++frame) {  // coins up to their steady number, pictures made
        rain.Frame(frame);
        game.world->Step(kDt);
        draw();
    }
    int most = 0;
    for (auto _ : state) {
        rain.Frame(frame++);
        game.world->Step(kDt);
        draw();
        most = std::max(most, rain.pending);
    }
    state.counters["coins"] = rain.pending;
    state.counters["coins_max"] = most;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlayFrameWithCoinsHeadless(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)));
    PlayFrames(state, game, [] {});
}
BENCHMARK(BM_PlayFrameWithCoinsHeadless)->Arg(16)->Arg(39)->Unit(benchmark::kMicrosecond);

#ifdef TM_BENCH_SDL
void BM_PlayFrameWithCoinsSoftwareRenderer(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Game game(static_cast<int>(state.range(0)));
    SdlBackendOptions o;
    o.audio = false;
    o.vsync = false;
    SdlBackend backend(o);
    if (!backend.Init({})) {
        state.SkipWithError("no SDL display");
        return;
    }
    PlayFrames(state, game, [&] {
        backend.Render(*game.world);
        backend.Present();
    });
    state.SetLabel(backend.RendererName());
    if (const char* file = std::getenv("TM_BENCH_SCREENSHOT")) backend.SaveScreenshot(file);
    backend.Shutdown();
}
BENCHMARK(BM_PlayFrameWithCoinsSoftwareRenderer)
    ->Arg(16)
    ->Arg(39)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
#endif

}  // namespace

BENCHMARK_MAIN();
