// Choosing the daily reminders when the game goes away: the history only grows (one session a
// run), and condensing starts its scan again after every merge, so this is the pause's cost after
// years of play.
#include <benchmark/benchmark.h>

#include "platform/random.h"
#include "services/notification_schedule.h"

namespace {

using Packs::NotificationManager::NotificationDailySchedule;
using Platform::DateTime;
using Platform::TimeSpan;

// `runs` sessions at random times of day and lengths over as many days.
std::vector<NotificationDailySchedule::SessionData> History(int runs) {
    Platform::Random::Seed(99);
    std::vector<NotificationDailySchedule::SessionData> out;
    const DateTime first(2024, 1, 1, Platform::DateTimeKind::Local);
    for (int i = 0; i < runs; ++i) {
        const DateTime start = first.AddDays(i).AddMinutes(Platform::Random::Range(0, 24 * 60));
        out.emplace_back(start, TimeSpan::FromMinutes(Platform::Random::Range(1, 60)));
    }
    return out;
}

void BM_ChooseDailyTimes(benchmark::State& state) {
    const auto history = History(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto ranked =
            NotificationDailySchedule::RankTimes(NotificationDailySchedule::SimplerData(history, 60));
        benchmark::DoNotOptimize(NotificationDailySchedule::ChooseTimes(ranked, 2, 120));
    }
}
BENCHMARK(BM_ChooseDailyTimes)->Arg(100)->Arg(1000)->Arg(3650)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
