// Frame time of the farm with 30 pets walking and 20 drops in flight: the whole game scene built
// from the content, the farm shown, headless (the frame's own work) and, with SDL, drawn on the
// software renderer in an offscreen window. Also with 1,000 pets and with kPetsInAYear, the most a
// keen player can own after a year: the boards, challenges and rewards pay about 1,400 gold a
// level (a headless autoplay's average over 40 levels), a keen player plays about 100 levels a day
// and a common egg costs 150 gold, so the gold buys some 950 eggs a day; but one egg sits on the
// spot at a time and hatches after 30 minutes, or at once after a time-skip advertisement, so a
// pet takes about 20 seconds of play (the egg's gold and its advertisement): some 450 a day in
// 2.5 hours, 165,000 a year. The farm walks at most PetRoster::kMaxShown of them; a frame
// must stay within 16.7 ms (60 fps) whatever the count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "persistence/saved_data_object.h"
#include "pets/pet_area.h"
#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/world.h"
#include "rewards/daily_reward.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/rewards_scene.h"
#ifdef TM_BENCH_SDL
#include "platform/sdl/sdl_backend.h"
#endif

using namespace Platform;

namespace {

constexpr int kPetsInAYear = 200'000;

struct Farm {
    std::unique_ptr<World> world;
    Pet::PetAreaView* area = nullptr;
    std::filesystem::path dir;
    int owned = 0;

    explicit Farm(int petCount) {
        dir = std::filesystem::temp_directory_path() / ("tm_bench_farm_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Files::SetPersistentDataPath(dir.string());
        Random::Seed(5);
        Camera::SetScreenSize(720, 1280);
        world = std::make_unique<World>();
        Content::CreateAssets();
        Content::RegisterScenes(*world);
        Assets::Find<DataManager::SavedDataIntObject>(Content::AssetNames::kLevelIndex)->SetValue(10);
        Assets::Find<DataManager::SavedDataBoolObject>(Content::FarmAssetNames::kOwnedFirstEgg)
            ->SetValue(true);
        // Today's reward taken: its popup would cover the farm and be most of what is drawn.
        if (auto* daily =
                Assets::Find<Rewards::DailyRewardManager>(Content::RewardAssetNames::kDailyRewardManager)) {
            const std::int32_t today = Rewards::DailyRewardManager::GetDateIndexFromBeginTime(Clock::Now());
            daily->SetBeginDateIndexGotReward(today);
            daily->SetLastDateIndexGotReward(today);
        }
        auto* pets = Assets::Find<Pet::PetDataStore>(Content::FarmAssetNames::kPetDataStore);
        for (int i = 0; i < petCount; ++i)
            pets->Species()[static_cast<std::size_t>(i) % pets->data.size()]->BuyNewPet();
        owned = pets->OwnedPetCount();
        for (auto* s : pets->Species())
            for (auto& r : s->ListAliveData()) r->AwakeTimeRemain = 1e6f;  // all walking
        world->LoadSceneNow(1);
        world->RunFrames(90, 1.0f / 60);
        area = world->ActiveScene()->FindObjectOfType<Pet::PetAreaView>(true);
        world->ActiveScene()->FindObjectOfType<Pet::FarmSwitch>(true)->ShowFarm();
        world->RunFrames(10, 1.0f / 60);
    }
    ~Farm() {
        world.reset();
        Assets::Clear();
        std::filesystem::remove_all(dir);
    }
    // Keeps twenty drops in the air.
    void TopUp() {
        const std::size_t flying =
            area->heartGenerator->ActiveDrops().size() + area->goldGenerator->ActiveDrops().size();
        for (std::size_t i = flying; i < 20; ++i)
            area->heartGenerator->Generate(5, {1000 + Random::Range(-5.0f, 5.0f), -6, -2});
    }
};

std::size_t Shown(int owned) {
    return static_cast<std::size_t>(std::min(owned, Pet::PetRoster::kMaxShown));
}

void BM_FarmFrameHeadless(benchmark::State& state) {
    Farm farm(static_cast<int>(state.range(0)));
    if (farm.area->ListGeneratedPet().size() != Shown(farm.owned))
        state.SkipWithError("the farm does not show the pets it should");
    for (auto _ : state) {
        farm.TopUp();
        farm.world->Step(1.0f / 60);
    }
    state.counters["owned"] = farm.owned;
    state.counters["pets"] = static_cast<double>(farm.area->ListGeneratedPet().size());
    state.counters["drops"] = static_cast<double>(farm.area->heartGenerator->ActiveDrops().size());
}
BENCHMARK(BM_FarmFrameHeadless)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(kPetsInAYear)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

#ifdef TM_BENCH_SDL
void BM_FarmFrameSoftware(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SdlBackendOptions o;
    o.audio = false;
    o.vsync = false;
    SdlBackend backend(o);
    if (!backend.Init({})) {
        state.SkipWithError("no SDL display");
        return;
    }
    Farm farm(static_cast<int>(state.range(0)));
    if (farm.area->ListGeneratedPet().size() != Shown(farm.owned))
        state.SkipWithError("the farm does not show the pets it should");
    for (int i = 0; i < 3; ++i) {
        farm.world->Step(1.0f / 60);
        backend.Render(*farm.world);
        backend.Present();
    }
    for (auto _ : state) {
        farm.TopUp();
        farm.world->Step(1.0f / 60);
        backend.Render(*farm.world);
        backend.Present();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["owned"] = farm.owned;
    state.SetLabel(backend.RendererName());
    if (const char* shot = std::getenv("TM_BENCH_SCREENSHOT"); shot && *shot) {
        farm.world->Step(1.0f / 60);
        backend.Render(*farm.world);
        backend.SaveScreenshot(shot);
    }
}
BENCHMARK(BM_FarmFrameSoftware)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(kPetsInAYear)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
#endif

}  // namespace

BENCHMARK_MAIN();
