// What the always-on frame counters cost: everything they add to one frame of the game (the
// frame's start, the four timed phases, a busy screen's draw calls and uploads, the atlas pages
// and a few objects made and freed): 1 % of a 1/60 s frame is 167 microseconds. Also the views that read them
// (only while shown) and the resident-memory read they share.
#include <benchmark/benchmark.h>

#include "platform/perf_counters.h"
#include "shell/profiler_viewer.h"

using namespace Platform;

namespace {

// A busy screen: 150 tiles, the tray, coins and the interface draw about 300 copies.
constexpr int kDrawCalls = 300;
constexpr int kObjectsMadePerFrame = 20;

void BM_CountersPerFrame(benchmark::State& state) {
    PerfCounters::Reset();
    for (auto _ : state) {
        PerfCounters::BeginFrame();
        for (FramePhase p :
             {FramePhase::Update, FramePhase::Tasks, FramePhase::Animation, FramePhase::Render}) {
            PhaseTimer timer(p);
            benchmark::ClobberMemory();
        }
        for (int i = 0; i < kDrawCalls; ++i) PerfCounters::CountDrawCall();
        PerfCounters::CountTextureUpload();
        PerfCounters::SetAtlasPages(2);
        for (int i = 0; i < kObjectsMadePerFrame; ++i) {
            PerfCounters::ObjectMade();
            PerfCounters::ComponentMade();
            PerfCounters::ComponentFreed();
            PerfCounters::ObjectFreed();
        }
        benchmark::DoNotOptimize(PerfCounters::LastFrame());
    }
}
BENCHMARK(BM_CountersPerFrame);

void BM_FrameTimeSummary(benchmark::State& state) {
    PerfCounters::Reset();
    for (int i = 0; i < PerfCounters::kFrameWindow; ++i) PerfCounters::RecordFrame(0.016 + (i % 7) * 0.001);
    for (auto _ : state) benchmark::DoNotOptimize(PerfCounters::RecentFrameTimes());
}
BENCHMARK(BM_FrameTimeSummary);

void BM_OverlayText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Shell::ProfilerViewer::BuildStatsText());
}
BENCHMARK(BM_OverlayText);

void BM_ResidentBytes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PerfCounters::ResidentBytes());
}
BENCHMARK(BM_ResidentBytes);

}  // namespace

BENCHMARK_MAIN();
