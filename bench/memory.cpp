// Resident memory in play, with the SDL backend drawing on the software renderer and the mixer
// on SDL's dummy sound device: the largest level with coins in the air, and the farm with 30
// pets walking. The video driver is the environment's (x11 under Xvfb for "in a window"),
// offscreen when none is set. Run one benchmark per process (--benchmark_filter): memory the
// first one freed stays in the second one's heap. Counters: rss_mb the most resident during the
// measured frames, pss_mb and anon_mb (proportional and anonymous, /proc/self/smaps_rollup) at
// their end, peak_mb the process's highest resident (VmHWM) including the start. A game in a
// window is measured by tools/measure-memory.sh.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "persistence/saved_data_object.h"
#include "pets/pet_area.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/perf_counters.h"
#include "platform/random.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/world.h"
#include "puzzle/level_generator.h"
#include "rewards/daily_reward.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/rewards_scene.h"
#include "shell/text_localize.h"

using namespace Platform;

namespace {

constexpr float kDt = 1.0f / 60;

// The game on a data folder of its own, drawn by an SDL window with sound.
struct Session {
    std::filesystem::path dir;
    std::unique_ptr<SdlBackend> backend;
    std::unique_ptr<World> world;
    bool ok = false;

    Session() {
#ifdef __GLIBC__
        // As the game does (apps/tile-meadow/main.cpp): large blocks go back to the system.
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dir = std::filesystem::temp_directory_path() / ("tm_bench_memory_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Log::SetEnabled(false);
        Files::SetPersistentDataPath(dir.string());
        Random::Seed(7);
        Clock::Freeze(DateTime(2026, 5, 4, DateTimeKind::Local).AddHours(10));
        Localization::SetDeviceLanguageOverride(Localization::SystemLanguage::English);
        world = std::make_unique<World>();
        Content::CreateAssets();
        Content::RegisterScenes(*world);
        SdlBackendOptions o;
        o.vsync = false;
        backend = std::make_unique<SdlBackend>(o);
        ok = backend->Init({});
    }
    ~Session() {
        backend->Shutdown();
        world.reset();
        Assets::Clear();
        std::filesystem::remove_all(dir);
        Log::SetEnabled(true);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    void Frame() {
        world->Step(kDt);
        Audio::Update(kDt);
        backend->Render(*world);
        backend->Present();
    }
};

double ResidentMb() {
    return static_cast<double>(PerfCounters::ResidentBytes()) / (1024.0 * 1024.0);
}

// A field of a /proc file in kB ("Pss:", "VmHWM:"), as MB; 0 where there is none.
double ProcMb(const char* file, const std::string& field) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + field.size(), nullptr) / 1024.0;
    return 0;
}

// Today's reward taken: the level and the farm are measured, not the reward's popup over them.
void TakeTodaysReward() {
    if (auto* daily =
            Assets::Find<Rewards::DailyRewardManager>(Content::RewardAssetNames::kDailyRewardManager)) {
        const std::int32_t today = Rewards::DailyRewardManager::GetDateIndexFromBeginTime(Clock::Now());
        daily->SetBeginDateIndexGotReward(today);
        daily->SetLastDateIndexGotReward(today);
    }
}

template <typename Step>
void Measure(benchmark::State& state, Session& s, Step step) {
    double most = 0;
    for (auto _ : state) {
        step();
        s.Frame();
        most = std::max(most, ResidentMb());
    }
    state.counters["rss_mb"] = most;
    state.counters["pss_mb"] = ProcMb("/proc/self/smaps_rollup", "Pss:");
    state.counters["anon_mb"] = ProcMb("/proc/self/smaps_rollup", "Anonymous:");
    state.counters["peak_mb"] = ProcMb("/proc/self/status", "VmHWM:");
    state.counters["atlas_pages"] = s.backend->AtlasPages();
    state.SetLabel(s.backend->RendererName());
}

void BM_ResidentInPlayLargestLevel(benchmark::State& state) {
    Session s;
    if (!s.ok) {
        state.SkipWithError("no SDL display");
        return;
    }
    if (auto* index = Assets::Find<DataManager::SavedDataIntObject>(Content::AssetNames::kLevelIndex))
        index->SetValue(39);
    TakeTodaysReward();
    s.world->LoadSceneNow(0);
    auto playable = [&] {
        Scene* scene = s.world->ActiveScene();
        auto* g = scene ? scene->FindObjectOfType<GameComponents::LevelGenerator>() : nullptr;
        return g && g->LevelViewInstance() && g->LevelViewInstance()->Playable();
    };
    for (int i = 0; i < 2000 && !playable(); ++i) s.Frame();
    if (!playable()) {
        state.SkipWithError("the level never became playable");
        return;
    }
    for (int i = 0; i < 120; ++i) s.Frame();
    Measure(state, s, [] {});
}
BENCHMARK(BM_ResidentInPlayLargestLevel)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ResidentInFarmWith30Pets(benchmark::State& state) {
    Session s;
    if (!s.ok) {
        state.SkipWithError("no SDL display");
        return;
    }
    Assets::Find<DataManager::SavedDataIntObject>(Content::AssetNames::kLevelIndex)->SetValue(10);
    Assets::Find<DataManager::SavedDataBoolObject>(Content::FarmAssetNames::kOwnedFirstEgg)->SetValue(true);
    TakeTodaysReward();
    auto* pets = Assets::Find<Pet::PetDataStore>(Content::FarmAssetNames::kPetDataStore);
    for (int i = 0; i < 30; ++i)
        pets->Species()[static_cast<std::size_t>(i) % pets->data.size()]->BuyNewPet();
    for (auto* species : pets->Species())
        for (auto& r : species->ListAliveData()) r->AwakeTimeRemain = 1e6f;  // all walking
    s.world->LoadSceneNow(1);
    for (int i = 0; i < 90; ++i) s.Frame();
    auto* area = s.world->ActiveScene()->FindObjectOfType<Pet::PetAreaView>(true);
    s.world->ActiveScene()->FindObjectOfType<Pet::FarmSwitch>(true)->ShowFarm();
    for (int i = 0; i < 120; ++i) s.Frame();
    if (!area || area->ListGeneratedPet().size() != 30) {
        state.SkipWithError("the farm does not show 30 pets");
        return;
    }
    Measure(state, s, [area] {
        const std::size_t flying =
            area->heartGenerator->ActiveDrops().size() + area->goldGenerator->ActiveDrops().size();
        for (std::size_t i = flying; i < 20; ++i)
            area->heartGenerator->Generate(5, {1000 + Random::Range(-5.0f, 5.0f), -6, -2});
    });
}
BENCHMARK(BM_ResidentInFarmWith30Pets)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
