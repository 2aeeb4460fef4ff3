// Load and save speed of the save stores: a realistic game store and a ~5 MB one, in both file forms;
// and what a save costs the frame it happens in, written there or handed to the worker.
// Set TM_BENCH_WRITE_DIR to also write the two binary stores there (to time the reference runtime on the
// very same files with tests/interop's "time" mode).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "persistence/data_storage.h"
#include "persistence/json_store_format.h"
#include "persistence/nrbf.h"
#include "platform/files.h"

using namespace DataManager;
using Platform::DateTime;

namespace {

// Every value here is a constant, so the store comes out the same on each run and timings can be
// compared. The entries mix int, double, float, bool, DateTime and two kinds of list, so both
// writers and both readers have to handle each of them.
DataDict GameStore() {
    DataDict d;
    const DateTime now(2024, 5, 1, 20, 30, 0, Platform::DateTimeKind::Local);
    d.SetData("LevelIndex", 57);
    d.SetData("Gold", 15340.0);
    d.SetData("Hearts", 812.0);
    d.SetData("LevelGold", 45.0);
    for (const char* b : {"Shuffle", "Undo", "Auto"}) d.SetData(std::string("Booster_") + b, 3);
    for (const char* t : {"TutorialLevel", "TutorialFarm", "TutorialFeed", "TutorialEgg", "TutorialSell"})
        d.SetData(t, true);
    d.SetData("Rated", false);
    d.SetData("MusicOn", true);
    d.SetData("SoundOn", true);
    d.SetData("MusicVolume", 0.75f);
    d.SetData("DailySpinTimeToAccessSpin", now);
    d.SetData("LastDateIndexAdded", 739006);
    d.SetData("BeginDateIndexGotReward", 738990);
    d.SetData("LastDateIndexGotReward", 739005);
    d.SetData("RewardOpenedCount", 12);
    // The owned count alternates 1, 0, 1, 0 over the four eggs, while the time is stored for all
    // four.
    for (int egg = 1; egg <= 4; ++egg) {
        d.SetData("OwnedEgg" + std::to_string(egg), egg % 2);
        d.SetData("OwnedTime" + std::to_string(egg), now);
    }
    for (int food = 1; food <= 4; ++food) d.SetData("OwnedFood" + std::to_string(food), food * 2);
    // The list length is species % 4, so the six species get 1, 2, 3, 0, 1 and 2 pets. Species 4
    // therefore stores an empty list, which keeps that case in the measurement.
    for (int species = 1; species <= 6; ++species) {
        auto pets = std::make_shared<PetAliveList>();
        for (int i = 0; i < species % 4; ++i)
            pets->Add(std::make_shared<Pet::PetAliveData>(30.0f - static_cast<float>(i)));
        d.SetData("PetAliveData" + std::to_string(species), pets);
    }
    auto sessions = std::make_shared<SessionList>();
    // Newest first: one session a day going back 29 days from now, lasting 3 up to 32 minutes.
    for (int i = 0; i < 30; ++i)
        sessions->Add(std::make_shared<Packs::NotificationManager::SessionData>(
            now.AddDays(-i), Platform::TimeSpan::FromMinutes(3 + i)));
    d.SetData("Sessions", sessions);
    return d;
}

// Most of the size comes from 60 herds of 4000 pets, 240,000 objects in all, on top of 20,000
// separate integer keys. Many keys and long object lists are thus both measured.
DataDict BigStore() {
    DataDict d = GameStore();
    for (int i = 0; i < 20000; ++i) d.SetData("Counter" + std::to_string(i), i);
    for (int l = 0; l < 60; ++l) {
        auto pets = std::make_shared<PetAliveList>();
        for (int i = 0; i < 4000; ++i)
            pets->Add(std::make_shared<Pet::PetAliveData>(static_cast<float>(i) * 0.5f));
        d.SetData("Herd" + std::to_string(l), pets);
    }
    return d;
}

// Both stores are built on the first call, whichever one is asked for, and then shared read-only.
// The benchmarks call this before their timed loop, so building is not part of the result.
const DataDict& Store(bool big) {
    static const DataDict game = GameStore();
    static const DataDict large = BigStore();
    return big ? large : game;
}

// The file is written once outside the loop. Each pass times Read plus the destruction of its
// result, since r goes out of scope inside the loop.
void BinaryLoad(benchmark::State& state) {
    const auto bytes = Nrbf::Write(Store(state.range(0) != 0));
    for (auto _ : state) {
        auto r = Nrbf::Read(bytes);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// The size is kept from the last pass, because the bytes themselves die with each iteration.
void BinarySave(benchmark::State& state) {
    const DataDict& d = Store(state.range(0) != 0);
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = Nrbf::Write(d);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void JsonLoad(benchmark::State& state) {
    const std::string text = JsonStoreFormat::Write(Store(state.range(0) != 0));
    for (auto _ : state) {
        auto r = JsonStoreFormat::Read(text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Reports time only; unlike the other three it sets no byte count, so no throughput is shown.
void JsonSave(benchmark::State& state) {
    const DataDict& d = Store(state.range(0) != 0);
    for (auto _ : state) {
        auto text = JsonStoreFormat::Write(d);
        benchmark::DoNotOptimize(text);
    }
}

// The game store as a store on disk (in the temporary folder), and whether its write leaves the frame.
void StoreSave(benchmark::State& state, bool offFrame) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tm_bench_save_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Platform::Files::SetPersistentDataPath(dir.string());
    {
        auto* store = Platform::Assets::Create<BinaryDataStorage>("BenchStore");
        store->fileName = "GameData.dat";
        for (const auto& [key, value] : Store(state.range(0) != 0).Dict().Pairs()) store->SetData(key, value);
        for (auto _ : state) {
            if (!offFrame) {
                store->SaveData(true);  // encode, write, flush to disk and rename, all in the frame
                continue;
            }
            std::function<void()> write = store->PrepareSave(true);  // what the frame pays
            state.PauseTiming();
            write();  // the worker's part
            state.ResumeTiming();
        }
    }
    Platform::Assets::Clear();
    Platform::Files::SetPersistentDataPath("");
    std::filesystem::remove_all(dir);
}
void StoreSaveInFrame(benchmark::State& state) {
    StoreSave(state, false);
}
void StoreSaveOffFrame(benchmark::State& state) {
    StoreSave(state, true);
}

// Arg 0: the realistic game store (~40 keys); arg 1: the ~5 MB store.
BENCHMARK(BinaryLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BinarySave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(JsonLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(JsonSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(StoreSaveInFrame)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(StoreSaveOffFrame)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

// The files are written before the benchmark flags are parsed, so they appear whichever benchmarks
// a filter selects. The directory must already exist, as an ofstream does not create one.
int main(int argc, char** argv) {
    if (const char* dir = std::getenv("TM_BENCH_WRITE_DIR")) {
        for (const auto& [name, big] :
             {std::pair{"game_store.bin", false}, std::pair{"big_store.bin", true}}) {
            const auto bytes = Nrbf::Write(Store(big));
            std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
    }
    // Initialize takes the flags it knows out of argv, so the check for leftover arguments has to
    // come after it.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
