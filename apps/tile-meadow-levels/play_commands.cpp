// tile-meadow-levels play / stats: deals played through the game's own level objects.
//
//   play TEMPLATE --seed S [--bot NAME] [--trace FILE]   one deal, headless, with a bot
//   stats [--deals N] [--bot NAME] [--budget NODES]      every shipped template, in level order
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "puzzle/deal.h"
#include "puzzle/level_runner.h"
#include "puzzle/level_template.h"
#include "puzzle/solver.h"

namespace fs = std::filesystem;
using namespace Puzzle;

namespace {

struct PlayArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

std::optional<PlayArgs> Parse(int argc, char** argv, std::initializer_list<const char*> known) {
    PlayArgs a;
    for (int i = 2; i < argc; ++i) {
        const std::string s = argv[i];
        if (s.rfind("--", 0) != 0) {
            a.positional.push_back(s);
            continue;
        }
        const std::string key = s.substr(2);
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) {
            fmt::print(stderr, "unknown option {}\n", s);
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            fmt::print(stderr, "option {} needs a value\n", s);
            return std::nullopt;
        }
        a.options[key] = argv[++i];
    }
    return a;
}

std::optional<std::uint64_t> Number(const PlayArgs& a, const std::string& key, std::uint64_t fallback) {
    const auto it = a.options.find(key);
    if (it == a.options.end()) return fallback;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(it->second.c_str(), &end, 10);
    if (it->second.empty() || *end != '\0' || it->second[0] == '-') {
        fmt::print(stderr, "--{} expects a non-negative whole number, got \"{}\"\n", key, it->second);
        return std::nullopt;
    }
    return v;
}

fs::path LevelsDir() {
    return fs::path(TM_CONTENT_DIR) / "levels";
}

fs::path Resolve(const std::string& name) {
    if (fs::exists(name)) return name;
    for (const fs::path& candidate : {LevelsDir() / name, LevelsDir() / (name + ".json")})
        if (fs::exists(candidate)) return candidate;
    return name;
}

std::optional<LevelTemplate> Load(const fs::path& path) {
    LoadResult<LevelTemplate> level = LoadLevelTemplate(path);
    if (!level) {
        fmt::print(stderr, "{}\n", level.error);
        return std::nullopt;
    }
    const std::vector<std::string> problems = ValidateTemplate(*level.value, TileSet::kCapacity);
    for (const std::string& p : problems) fmt::print(stderr, "{}\n", p);
    if (!problems.empty()) return std::nullopt;
    return std::move(level.value);
}

std::unique_ptr<IBot> BotFor(const PlayArgs& a, std::uint64_t seed) {
    const auto it = a.options.find("bot");
    const std::string name = it == a.options.end() ? "strong" : it->second;
    auto bot = MakeBot(name, seed);
    if (!bot) fmt::print(stderr, "unknown bot \"{}\" (strong, random)\n", name);
    return bot;
}

}  // namespace

int PlayCommand(int argc, char** argv) {
    const auto a = Parse(argc, argv, {"seed", "bot", "trace"});
    if (!a) return 2;
    if (a->positional.size() != 1 || !a->options.contains("seed")) {
        fmt::print(stderr, "usage: tile-meadow-levels play TEMPLATE --seed S [--bot NAME] [--trace FILE]\n");
        return 2;
    }
    const auto seed = Number(*a, "seed", 0);
    if (!seed) return 2;
    const fs::path path = Resolve(a->positional[0]);
    const std::optional<LevelTemplate> level = Load(path);
    if (!level) return 1;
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

int StatsCommand(int argc, char** argv) {
    const auto a = Parse(argc, argv, {"deals", "bot", "budget"});
    if (!a) return 2;
    if (!a->positional.empty()) {
        fmt::print(stderr, "usage: tile-meadow-levels stats [--deals N] [--bot NAME] [--budget NODES]\n");
        return 2;
    }
    const auto deals = Number(*a, "deals", 10);
    const auto budget = Number(*a, "budget", 200'000);
    if (!deals || !budget) return 2;
    if (!BotFor(*a, 0)) return 2;
    const LoadResult<LevelSequence> seq = LoadLevelSequence(LevelsDir());
    if (!seq) {
        fmt::print(stderr, "{}\n", seq.error);
        return 1;
    }
    Platform::Log::SetEnabled(false);
    fmt::print("{:>5} {:<16} {:<18} {:>5} {:>6} | {:>6} {:>10} {:>9}\n", "level", "template", "name", "tiles",
               "layers", "wins", "mean picks", "winnable");
    int index = 0, failures = 0;
    for (const auto* list : {&seq.value->levelUp, &seq.value->loop}) {
        for (const LevelTemplate& level : *list) {
            std::map<int, int> layers;
            for (const TemplateTile& t : level.tiles) ++layers[t.GetDeep()];
            const PuzzleModel model = PuzzleModel::FromTemplate(level);
            int wins = 0, winnable = 0, picks = 0;
            for (std::uint64_t s = 0; s < *deals; ++s) {
                fmt::print(stderr, "\r{} deal {}/{}   ", fs::path(level.sourceName).filename().string(),
                           s + 1, *deals);
                auto bot = BotFor(*a, s);
                const RunResult r = RunLevel(level, level.sourceName, s, *bot);
                wins += r.outcome == RunOutcome::Cleared ? 1 : 0;
                picks += static_cast<int>(r.picks.size());
                failures += r.missedTaps > 0 || r.outcome == RunOutcome::Stalled ? 1 : 0;
                Platform::SeededRandom random(s);
                const auto icons = DealIcons(level, random);
                if (icons && Solve(model, *icons, *budget).outcome == SolveOutcome::Winnable) ++winnable;
            }
            const double n = static_cast<double>(std::max<std::uint64_t>(1, *deals));
            fmt::print(stderr, "\r{:40}\r", "");
            fmt::print("{:>5} {:<16} {:<18} {:>5} {:>6} | {:>5.0f}% {:>10.1f} {:>8.0f}%\n", index,
                       fs::path(level.sourceName).filename().string(), level.name, level.tiles.size(),
                       layers.size(), 100.0 * wins / n, picks / n, 100.0 * winnable / n);
            std::fflush(stdout);
            ++index;
        }
    }
    if (failures > 0) fmt::print(stderr, "{} deal(s) stalled or missed taps\n", failures);
    return failures == 0 ? 0 : 1;
}
