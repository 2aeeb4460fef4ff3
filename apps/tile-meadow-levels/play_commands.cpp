// tile-meadow-levels play / stats: deals played through the game's own level objects.
//
//   play TEMPLATE --seed S [--bot NAME] [--trace FILE]   one deal, headless, with a bot
//   stats [--deals N] [--bot NAME] [--player NAME] [--budget NODES] [--jobs N] [--chart FILE.svg]
//                                                         every shipped template, in level order;
//                                                         deals shared among N worker processes
//                                                         (default: one per core); the curve of
//                                                         the modelled player, and its chart
#include <fmt/format.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"
#include "puzzle/curve_chart.h"
#include "puzzle/deal.h"
#include "puzzle/level_runner.h"
#include "puzzle/level_template.h"
#include "puzzle/solver.h"
#include "shell/content_reader.h"
#include "tool_common.h"

namespace fs = std::filesystem;
using namespace Puzzle;
using namespace LevelTool;

namespace {

// Falls back to the strong bot when --bot is absent. An unknown name is printed and gives null,
// which both commands turn into exit code 2.
std::unique_ptr<IBot> BotFor(const Args& a, std::uint64_t seed) {
    const auto it = a.options.find("bot");
    const std::string name = it == a.options.end() ? "strong" : it->second;
    auto bot = MakeBot(name, seed);
    if (!bot) fmt::print(stderr, "unknown bot \"{}\" (strong, random, greedy, skill:S)\n", name);
    return bot;
}

}  // namespace

// Returns 3 when the run stalled or a tap missed its tile, since the play itself then went wrong.
// Other outcomes return 0, 1 means the template or the trace file failed, and 2 a bad command
// line.
int PlayCommand(int argc, char** argv) {
    const auto a = ParseArgs(argc, argv, 2);
    if (!a || !OnlyKnownOptions(*a, {"seed", "bot", "trace"})) return 2;
    if (a->positional.size() != 1 || !a->options.contains("seed")) {
        fmt::print(stderr, "usage: tile-meadow-levels play TEMPLATE --seed S [--bot NAME] [--trace FILE]\n");
        return 2;
    }
    const auto seed = NumberOption(*a, "seed", 0);
    if (!seed) return 2;
    // Resolved here so that the report and RunLevel carry the path that was found. LoadForStudy
    // resolves it again, which leaves an existing path as it is.
    const fs::path path = Resolve(a->positional[0]);
    const std::optional<LevelTemplate> level = LoadForStudy(path.string());
    if (!level) return 1;
    // One seed feeds both the bot and the deal, so a single number on the command line sets up the
    // whole run.
    auto bot = BotFor(*a, *seed);
    if (!bot) return 2;

    Platform::Log::SetEnabled(false);
    const RunResult r = RunLevel(*level, path.string(), *seed, *bot);
    fmt::print("{} \"{}\" seed {}: {} after {} picks, {} frames, {} gold\n", path.string(), level->name,
               *seed, ToString(r.outcome), r.picks.size(), r.frames, r.goldEarned);
    if (r.missedTaps > 0) fmt::print(stderr, "{} tap(s) missed their tile\n", r.missedTaps);
    if (const auto it = a->options.find("trace"); it != a->options.end()) {
        std::ofstream out(it->second);
        out << r.TraceJson() << "\n";
        if (!out) {
            fmt::print(stderr, "cannot write {}\n", it->second);
            return 1;
        }
    }
    return r.outcome == RunOutcome::Stalled || r.missedTaps > 0 ? 3 : 0;
}

namespace {

// sysconf gives -1 when the count can't be told; one worker is then used.
int DefaultJobs() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

// The parent's view of one child. Its position in the vector matters: worker w is read through
// poll entry w + 1.
struct Worker {
    pid_t pid = -1;
    int results = -1;  // read end: one tally line per template once the share is played
    // Grows with each read. A read may end in the middle of a line, so the text is parsed only
    // after the pipe has ended.
    std::string text;
};

// A worker's life in the child process: plays its share of the deals, ticking `progress` once
// a deal, and writes one tally line per template to `results`. Never returns.
[[noreturn]] void RunWorker(const std::vector<LevelTemplate>& levels, std::uint64_t deals, int w, int jobs,
                            const StatsOptions& options, int progress, int results) {
    const auto tallies = TallyShare(levels, deals, w, jobs, options, [&](std::size_t, std::uint64_t) {
        const char tick = '.';
        [[maybe_unused]] const auto n = write(progress, &tick, 1);
    });
    std::string out;
    for (const LevelTally& t : tallies) out += t.ToLine() + "\n";
    std::size_t sent = 0;
    while (sent < out.size()) {
        const ssize_t n = write(results, out.data() + sent, out.size() - sent);
        if (n <= 0) _exit(1);
        sent += static_cast<std::size_t>(n);
    }
    _exit(0);  // no exit handlers or stream flushes of the parent's copy
}

// Forks up to `jobs` workers into `workers`; false if one could not be started (the reason is
// printed, and the ones already running are kept so they can be waited for).
bool StartWorkers(const std::vector<LevelTemplate>& levels, std::uint64_t deals, int jobs,
                  const StatsOptions& options, const int (&progress)[2], std::vector<Worker>& workers) {
    for (int w = 0; w < jobs; ++w) {
        int results[2];
        if (pipe(results) != 0) {
            fmt::print(stderr, "cannot make a pipe: {}\n", std::strerror(errno));
            return false;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            fmt::print(stderr, "cannot start worker {}: {}\n", w, std::strerror(errno));
            close(results[0]);
            close(results[1]);
            return false;
        }
        if (pid == 0) {
            close(progress[0]);
            close(results[0]);
            for (const Worker& earlier : workers) close(earlier.results);
            RunWorker(levels, deals, w, jobs, options, progress[1], results[1]);
        }
        close(results[1]);
        workers.push_back({pid, results[0], {}});
    }
    return true;
}

// Reads progress and results together so that no worker waits on a full pipe, until every pipe
// is closed; shows the share of the `total` deals played.
void GatherWorkerOutput(int progress, std::vector<Worker>& workers, std::uint64_t total) {
    std::uint64_t done = 0;
    std::vector<pollfd> fds;
    fds.push_back({progress, POLLIN, 0});
    for (const Worker& w : workers) fds.push_back({w.results, POLLIN, 0});
    std::size_t open = fds.size();
    char buffer[4096];
    while (open > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            fmt::print(stderr, "poll failed: {}\n", std::strerror(errno));
            break;
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
                continue;
            }
            if (k == 0) {
                const std::uint64_t before = done * 100 / std::max<std::uint64_t>(1, total);
                done += static_cast<std::uint64_t>(n);
                if (done * 100 / std::max<std::uint64_t>(1, total) != before)
                    fmt::print(stderr, "\r{} deal(s) of {} played by {} worker(s)   ", done, total,
                               workers.size());
            } else {
                workers[k - 1].text.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    fmt::print(stderr, "\r{:60}\r", "");
}

// Waits for every worker and adds its tally lines into `sum`, one per template in order; false
// if a worker failed or sent too few lines (said on standard error).
bool SumWorkerTallies(const std::vector<Worker>& workers, std::vector<LevelTally>& sum) {
    bool ok = true;
    for (std::size_t w = 0; w < workers.size(); ++w) {
        int status = 0;
        waitpid(workers[w].pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fmt::print(stderr, "worker {} failed ({})\n", w,
                       WIFSIGNALED(status) ? fmt::format("signal {}", WTERMSIG(status))
                                           : fmt::format("exit code {}", WEXITSTATUS(status)));
            ok = false;
            continue;
        }
        std::size_t level = 0, start = 0;
        const std::string& text = workers[w].text;
        while (start < text.size() && level < sum.size()) {
            const std::size_t stop = text.find('\n', start);
            const std::string line =
                text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
            const auto t = LevelTally::FromLine(line);
            if (!t) break;
            sum[level++].Add(*t);
            start = stop == std::string::npos ? text.size() : stop + 1;
        }
        if (level != sum.size()) {
            fmt::print(stderr, "worker {} sent {} of {} template tallies\n", w, level, sum.size());
            ok = false;
        }
    }
    return ok;
}

// Plays the deals in `jobs` worker processes (the engine has one world per process) and adds up
// their tallies. Each worker writes one byte to `progress` per finished deal. Null if a worker
// failed; the reason is printed.
std::optional<std::vector<LevelTally>> TallyInWorkers(const std::vector<LevelTemplate>& levels,
                                                      std::uint64_t deals, int jobs,
                                                      const StatsOptions& options) {
    int progress[2];
    if (pipe(progress) != 0) {
        fmt::print(stderr, "cannot make a pipe: {}\n", std::strerror(errno));
        return std::nullopt;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<Worker> workers;
    const bool started = StartWorkers(levels, deals, jobs, options, progress, workers);
    close(progress[1]);
    GatherWorkerOutput(progress[0], workers, levels.size() * deals);
    std::vector<LevelTally> sum(levels.size());
    const bool summed = SumWorkerTallies(workers, sum);
    if (!started || !summed) return std::nullopt;
    return sum;
}

void PrintRow(int index, const LevelTemplate& level, const LevelTally& t, bool breather) {
    std::map<int, int> layers;
    for (const TemplateTile& tile : level.tiles) ++layers[tile.GetDeep()];
    // A double, so the divisions below keep their fractions, and at least 1, so a template without
    // deals prints zeros. With 8 deals and 6 wins the row shows 75%. Unproven is what remains: 10
    // deals with 7 winnable and 1 lost leave 2.
    const double n = std::max(1, t.deals);
    fmt::print(
        "{:>4}{} {:<16} {:<18} {:>5} {:>6} | {:>5.0f}% {:>10.1f} | {:>8.0f}% {:>5} {:>8} | {:>6.0f}% "
        "{:>6.0f}% "
        "{:>7.1f} {:>7.1f}\n",
        index, breather ? "*" : " ", fs::path(level.sourceName).filename().string(), level.name,
        level.tiles.size(), layers.size(), 100.0 * t.wins / n, t.picks / n, 100.0 * t.winnable / n, t.lost,
        t.deals - t.winnable - t.lost, 100.0 * t.playerWins / n, 100.0 * t.randomWins / n, t.crowdedPicks / n,
        t.playerCrowdedPicks / n);
    std::fflush(stdout);
}

}  // namespace

namespace {
// The designed win rate per level number from curve.json beside the templates; empty (and said
// so) when there is none or it cannot be read, as the chart is still worth drawing.
std::map<int, double> CurveTargets() {
    std::map<int, double> out;
    const fs::path path = LevelsDir() / "curve.json";
    const Platform::FileRead file = Platform::Files::ReadFile(path.string(), ContentData::kMaxFileBytes);
    if (file.Missing()) return out;
    try {
        if (!file.Ok()) throw std::runtime_error(file.error);
        const nlohmann::json curve = nlohmann::json::parse(file.bytes);
        for (const auto& l : curve.at("levels"))
            out[l.at("level").get<int>()] = l.at("winRate").get<double>();
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}: {}; the chart shows no targets\n", path.string(), e.what());
        out.clear();
    }
    return out;
}
}  // namespace

namespace {

// What a stats run plays: every shipped template in level order, and how.
struct StatsPlan {
    std::uint64_t deals = 0;
    int jobs = 1;
    StatsOptions options;
    std::vector<LevelTemplate> levels;
    std::vector<bool> breathers;  // one a level
};

// Reads the flags and the shipped sequence into `plan`. Returns the exit code when the run ends
// here (2 for a flag it cannot take, 1 for a sequence it cannot read), with its line printed.
std::optional<int> PlanStats(const Args& a, StatsPlan& plan) {
    if (!a.positional.empty()) {
        fmt::print(
            stderr,
            "usage: tile-meadow-levels stats [--deals N] [--bot NAME] [--player NAME] [--budget NODES] "
            "[--jobs N] [--chart FILE.svg]\n");
        return 2;
    }
    const auto deals = NumberOption(a, "deals", 10);
    const auto budget = NumberOption(a, "budget", kToolSolveBudget);
    const auto jobsWanted = NumberOption(a, "jobs", static_cast<std::uint64_t>(DefaultJobs()));
    if (!deals || !budget || !jobsWanted) return 2;
    if (*jobsWanted < 1 || *jobsWanted > 256) {
        fmt::print(stderr, "--jobs expects a number of worker processes from 1 to 256, got {}\n",
                   *jobsWanted);
        return 2;
    }
    if (!BotFor(a, 0)) return 2;
    const LoadResult<LevelSequence> seq = LoadLevelSequence(LevelsDir());
    if (!seq) {
        fmt::print(stderr, "{}\n", seq.error);
        return 1;
    }
    for (const auto* list : {&seq.value->levelUp, &seq.value->loop})
        for (const LevelTemplate& level : *list) plan.levels.push_back(level);
    plan.breathers.assign(seq.value->levelUp.size(), false);
    for (std::size_t k = 0; k < seq.value->loop.size(); ++k)
        plan.breathers.push_back(k < seq.value->loopBreather.size() && seq.value->loopBreather[k]);
    StatsOptions& options = plan.options;
    if (const auto it = a.options.find("bot"); it != a.options.end()) options.bot = it->second;
    if (const auto it = a.options.find("player"); it != a.options.end()) options.player = it->second;
    if (!MakeBot(options.player, 0)) {
        fmt::print(stderr, "unknown player \"{}\" (strong, random, greedy, skill:S)\n", options.player);
        return 2;
    }
    options.solveBudget = *budget;
    plan.deals = *deals;
    // More workers than deals would sit idle.
    const std::uint64_t units = plan.levels.size() * *deals;
    plan.jobs = static_cast<int>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(*jobsWanted, units)));
    return std::nullopt;
}

// Plays every level's deals and prints its row: in this process a row as soon as its template is
// done, or all rows once the workers are through. Null if a worker failed.
std::optional<std::vector<LevelTally>> PlayAndPrintRows(const StatsPlan& plan) {
    const std::vector<LevelTemplate>& levels = plan.levels;
    std::vector<LevelTally> tallies;
    if (plan.jobs == 1) {
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const std::vector<LevelTemplate> one = {levels[i]};
            const auto t =
                TallyShare(one, plan.deals, 0, 1, plan.options, [&](std::size_t, std::uint64_t seed) {
                    fmt::print(stderr, "\r{} deal {}/{}   ",
                               fs::path(levels[i].sourceName).filename().string(), seed + 1, plan.deals);
                });
            fmt::print(stderr, "\r{:40}\r", "");
            PrintRow(static_cast<int>(i), levels[i], t.front(), plan.breathers[i]);
            tallies.push_back(t.front());
        }
    } else {
        auto merged = TallyInWorkers(levels, plan.deals, plan.jobs, plan.options);
        if (!merged) return std::nullopt;
        tallies = std::move(*merged);
        for (std::size_t i = 0; i < levels.size(); ++i)
            PrintRow(static_cast<int>(i), levels[i], tallies[i], plan.breathers[i]);
    }
    return tallies;
}

// The curve: the player's win rate along the sequence, with the designed target where
// curve.json gives one.
std::vector<CurvePoint> PlayerCurve(const StatsPlan& plan, const std::vector<LevelTally>& tallies) {
    std::vector<CurvePoint> curve;
    const std::map<int, double> targets = CurveTargets();
    for (std::size_t i = 0; i < plan.levels.size(); ++i) {
        const double n = std::max(1, tallies[i].deals);
        curve.push_back({fmt::format("{} {}", i, plan.levels[i].name), tallies[i].playerWins / n,
                         tallies[i].playerCrowdedPicks / n, plan.breathers[i]});
        // Level index i is level i + 1 of the curve the generated levels were made for.
        if (const auto t = targets.find(static_cast<int>(i) + 1); t != targets.end())
            curve.back().target = t->second;
    }
    return curve;
}

// Prints the curve's steps against the noise of the deals behind it, and writes the chart when
// asked for; false if the chart cannot be written.
bool ReportCurve(const Args& a, const StatsPlan& plan, const std::vector<CurvePoint>& curve) {
    fmt::print(
        "* breather. player: {}, on the model with the game's deal of each seed; tray>=5 is the --bot's\n"
        "crowding through the level objects, p.tray5 the player's (drawn in the chart).\n",
        plan.options.player);
    const std::vector<CurveStep> steps = StepsBeyondNoise(curve, static_cast<int>(plan.deals));
    if (steps.empty())
        fmt::print("curve: every step between neighbours within the noise of {} deals\n", plan.deals);
    for (const CurveStep& step : steps)
        fmt::print("curve: level {} to {}: {:+.0f} points, beyond the noise of {} deals ({:.0f})\n",
                   step.from, step.to, 100 * step.difference, plan.deals, 100 * step.noise);
    if (const auto it = a.options.find("chart"); it != a.options.end()) {
        std::ofstream out(it->second);
        out << CurveChartSvg(curve, fmt::format("Tile Meadow: the curve for {} ({} deals per level)",
                                                plan.options.player, plan.deals));
        out.close();
        if (!out) {
            fmt::print(stderr, "cannot write {}\n", it->second);
            return false;
        }
        fmt::print("chart: {}\n", it->second);
    }
    return true;
}

}  // namespace

int StatsCommand(int argc, char** argv) {
    const auto a = ParseArgs(argc, argv, 2);
    if (!a || !OnlyKnownOptions(*a, {"deals", "bot", "player", "budget", "jobs", "chart"})) return 2;
    StatsPlan plan;
    if (const auto exit = PlanStats(*a, plan)) return *exit;

    Platform::Log::SetEnabled(false);
    fmt::print(
        "{:>5} {:<16} {:<18} {:>5} {:>6} | {:>6} {:>10} | {:>9} {:>5} {:>8} | {:>7} {:>7} {:>7} {:>7}\n",
        "level", "template", "name", "tiles", "layers", "wins", "mean picks", "winnable", "lost", "unproven",
        "player", "random", "tray>=5", "p.tray5");
    const auto tallies = PlayAndPrintRows(plan);
    if (!tallies) return 1;
    if (!ReportCurve(*a, plan, PlayerCurve(plan, *tallies))) return 1;
    int failures = 0;
    for (const LevelTally& t : *tallies) failures += t.faults;
    if (failures > 0) fmt::print(stderr, "{} deal(s) stalled or missed taps\n", failures);
    return failures == 0 ? 0 : 1;
}
