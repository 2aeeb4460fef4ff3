// tile-meadow-levels: checks the shipped level templates and studies their deals.
//
//   check [FILE...] [--icons N] [--seeds N] [--budget NODES]
//                                                 design checks (and, with --seeds, that no deal of
//                                                 seeds 0 ... N-1 is proven unwinnable); exits 1
//                                                 naming every problem
//
// Templates are looked up in the levels of the content folder, TILE_MEADOW_CONTENT when set (as
// the game does).
//   solve TEMPLATE --seed S [--budget NODES]      deals as the game does for seed S and solves it
//   estimate [TEMPLATE...] [--seeds N] [--budget NODES]
//                                                 solver and bot results over seeds 0 ... N-1
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/random.h"
#include "puzzle/bots.h"
#include "puzzle/deal.h"
#include "puzzle/level_runner.h"
#include "puzzle/level_template.h"
#include "puzzle/solver.h"
#include "tool_common.h"

namespace fs = std::filesystem;
using namespace Puzzle;
using namespace LevelTool;

namespace {

// Gives each template file once, in play order, even when the sequence repeats it. Faults of the
// sequence and files it does not name are added to `problems`; the caller decides whether to show
// them.
std::vector<fs::path> ShippedTemplates(std::vector<std::string>& problems) {
    std::vector<fs::path> files;
    SequenceReport seq = ReadLevelSequence(LevelsDir());
    problems.insert(problems.end(), seq.problems.begin(), seq.problems.end());
    for (const auto* list : {&seq.sequence.levelUp, &seq.sequence.loop})
        for (const LevelTemplate& t : *list)
            if (std::find(files.begin(), files.end(), fs::path(t.sourceName)) == files.end())
                files.emplace_back(t.sourceName);
    // A template lying in the folder but missing from the sequence is never played.
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty walk instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(LevelsDir(), ec)) {
        const fs::path p = entry.path();
        // These two JSON files describe the set and are not templates, so they must not be
        // reported as unlisted.
        if (p.extension() != ".json" || p.filename() == "sequence.json" || p.filename() == "curve.json")
            continue;
        bool listed = false;
        // Compares the files themselves, not the spelling of their paths, so "levels/a.json" and
        // "./levels/a.json" match. A listed file that does not exist gives an error, which counts
        // as no match.
        for (const fs::path& f : files) listed = listed || fs::equivalent(f, p, ec);
        if (!listed) problems.push_back(fmt::format("{}: not named in sequence.json", p.string()));
    }
    return files;
}

// The first deal only, whether it can be won or not. The generator is made anew on each call, so a
// seed gives the same deal each time; an empty result means that dealing failed.
std::vector<int> DealForSeed(const LevelTemplate& level, std::uint64_t seed) {
    Platform::SeededRandom random(seed);
    return DealIcons(level, random).value_or(std::vector<int>{});
}

// What the game hands out for the seed: the first deal, or a later one when that is proven lost.
std::vector<int> GameDealForSeed(const LevelTemplate& level, std::uint64_t seed) {
    // Seeded just as in DealForSeed; the difference lies in DealPlayableIcons, which may go on
    // drawing from the same generator for another deal.
    Platform::SeededRandom random(seed);
    const auto deal = DealPlayableIcons(level, random);
    return deal ? deal->icons : std::vector<int>{};
}

// Gathers problems across all files instead of stopping at the first, then exits with 1 if there
// were any. Bad options give 2 before any file is read.
int Check(const Args& a) {
    if (!OnlyKnownOptions(a, {"icons", "seeds", "budget"})) return 2;
    const auto icons = NumberOption(a, "icons", static_cast<std::uint64_t>(ShippedIconCount()));
    const auto seeds = NumberOption(a, "seeds", 0);
    const auto budget = NumberOption(a, "budget", kToolSolveBudget);
    if (!icons || !seeds || !budget) return 2;
    // Keeps the later cast to int within range.
    if (*icons > 1'000'000) {
        fmt::print(stderr, "--icons expects at most 1000000, got {}\n", *icons);
        return 2;
    }
    std::vector<std::string> problems;
    std::vector<fs::path> files;
    if (a.positional.empty()) {
        files = ShippedTemplates(problems);
    } else {
        for (const std::string& f : a.positional) files.push_back(Resolve(f));
    }
    int checked = 0;
    for (const fs::path& f : files) {
        const LoadResult<LevelTemplate> level = LoadLevelTemplate(f);
        if (!level) {
            problems.push_back(level.error);
            continue;
        }
        // Counts every template that loads, including those that then fail the design checks; a
        // file that does not load adds a problem but no count.
        ++checked;
        std::vector<std::string> found = ValidateTemplate(*level.value, static_cast<int>(*icons));
        const bool sound = found.empty();
        for (std::string& p : found) problems.push_back(std::move(p));
        // Deals are only worth solving on a template that passed the design checks.
        if (!sound) continue;
        const PuzzleModel model = PuzzleModel::FromTemplate(*level.value);
        // --seeds is 0 unless given, so a plain check deals and solves nothing.
        for (std::uint64_t s = 0; s < *seeds; ++s) {
            const std::vector<int> deal = DealForSeed(*level.value, s);
            // The solver needs one icon per tile. DealForSeed returns an empty list when dealing
            // fails, which is reported here and not passed on.
            if (deal.size() != level.value->tiles.size()) {
                problems.push_back(fmt::format("{}: seed {} deals no icons", f.string(), s));
                continue;
            }
            // Only a proven loss is a problem. A search that runs out of its budget proves
            // nothing, so a small --budget can hide lost deals but cannot invent one.
            if (Solve(model, deal, *budget).outcome == SolveOutcome::Unwinnable)
                problems.push_back(fmt::format("{}: the deal of seed {} cannot be won", f.string(), s));
        }
    }
    // Problems go to stderr and the summary to stdout, so either can be redirected alone.
    for (const std::string& p : problems) fmt::print(stderr, "{}\n", p);
    fmt::print("{} template(s) checked, {} problem(s)\n", checked, problems.size());
    return problems.empty() ? 0 : 1;
}

// Studies the deal the game would hand out, which can differ from the first deal that check and
// estimate solve for the same seed.
int SolveCommand(const Args& a) {
    if (!OnlyKnownOptions(a, {"seed", "budget"})) return 2;
    if (a.positional.size() != 1 || !a.options.contains("seed")) {
        fmt::print(stderr, "usage: tile-meadow-levels solve TEMPLATE --seed S [--budget NODES]\n");
        return 2;
    }
    // The fallback of 0 is never used, as the check above already insists on --seed.
    const auto seed = NumberOption(a, "seed", 0);
    const auto budget = NumberOption(a, "budget", 5'000'000);
    if (!seed || !budget) return 2;
    const std::optional<LevelTemplate> level = LoadForStudy(a.positional[0]);
    if (!level) return 1;

    const std::vector<int> icons = GameDealForSeed(*level, *seed);
    const PuzzleModel model = PuzzleModel::FromTemplate(*level);
    SolveOptions options;
    options.budgetNodes = *budget;
    // Only the search is timed; loading, dealing and building the model are done before the clock
    // starts.
    const auto start = std::chrono::steady_clock::now();
    const SolveResult result = Solve(model, icons, PlayState::Start(model), options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The rate is in millions of nodes per second: 2,000,000 nodes in 0.5 s print as 500.0 ms and
    // 4.00 M nodes/s. A time too short to measure prints a rate of 0 instead of dividing by zero.
    fmt::print("{} \"{}\" seed {}: {} ({} nodes, {:.1f} ms, {:.2f} M nodes/s)\n", level->sourceName,
               level->name, *seed, ToString(result.outcome), result.nodes, seconds * 1e3,
               seconds > 0 ? static_cast<double>(result.nodes) / seconds / 1e6 : 0.0);
    if (result.outcome == SolveOutcome::Winnable) {
        // Tiles in the order to pick them, each with its icon, so " 12:3" means tile 12, which
        // carries icon 3.
        std::string picks;
        for (const int t : result.pickOrder)
            picks += fmt::format(" {}:{}", t, icons[static_cast<std::size_t>(t)]);
        fmt::print("picks (tile:icon):{}\n", picks);
    }
    // A proven loss is still an answer and exits with 0; 3 is kept for a search that could not
    // decide, so scripts can tell it from errors (1) and bad usage (2).
    return result.outcome == SolveOutcome::Unknown ? 3 : 0;
}

// Prints one row per template. The solver and both bots get the same icons for each seed, so the
// columns of a row can be compared. A template that does not load is skipped and turns the exit
// code to 1.
int Estimate(const Args& a) {
    if (!OnlyKnownOptions(a, {"seeds", "budget"})) return 2;
    const auto seeds = NumberOption(a, "seeds", 20);
    const auto budget = NumberOption(a, "budget", kToolSolveBudget);
    if (!seeds || !budget) return 2;
    std::vector<std::string> names = a.positional;
    if (names.empty()) {
        // Needed only for the call and then dropped: faults of the sequence are shown by check,
        // not here.
        std::vector<std::string> problems;
        for (const fs::path& f : ShippedTemplates(problems)) names.push_back(f.string());
    }
    // The widths must match those of the row format in the loop below, or the columns no longer
    // line up.
    fmt::print("{:<16} {:<18} {:>5} {:>6} {:>4} | {:>8} {:>10} {:>7} | {:>6} {:>6}\n", "template", "name",
               "tiles", "layers", "ico", "winnable", "unwinnable", "unknown", "strong", "random");
    int failures = 0;
    for (const std::string& n : names) {
        const std::optional<LevelTemplate> level = LoadForStudy(n);
        if (!level) {
            ++failures;
            continue;
        }
        const PuzzleModel model = PuzzleModel::FromTemplate(*level);
        // Tiles per depth, of which only the number of distinct depths is printed.
        std::map<int, int> layers;
        for (const TemplateTile& t : level->tiles) ++layers[t.GetDeep()];
        // Indexed by the numeric value of SolveOutcome and printed under winnable, unwinnable and
        // unknown. The enum must keep that order and no more than these three values, or results
        // land in the wrong column or outside the array.
        int counts[3] = {0, 0, 0};
        int strongWins = 0, randomWins = 0;
        for (std::uint64_t s = 0; s < *seeds; ++s) {
            const std::vector<int> icons = DealForSeed(*level, s);
            ++counts[static_cast<int>(Solve(model, icons, *budget).outcome)];
            // The bot gets a hundredth of the solver's budget, in whole numbers: 1,000,000 becomes
            // 10,000, and anything below 100 becomes 0.
            StrongBot strong(*budget / 100);
            strongWins += PlayOut(model, icons, strong).won ? 1 : 0;
            // Seeded with the deal's own seed, so running the command again repeats the same
            // games.
            RandomBot random(s);
            randomWins += PlayOut(model, icons, random).won ? 1 : 0;
        }
        fmt::print("{:<16} {:<18} {:>5} {:>6} {:>4} | {:>8} {:>10} {:>7} | {:>6} {:>6}\n",
                   fs::path(level->sourceName).filename().string(), level->name, level->tiles.size(),
                   layers.size(), DistinctIconCount(static_cast<int>(level->tiles.size()), level->repeatRate),
                   counts[0], counts[1], counts[2], strongWins, randomWins);
        // Shows each row as soon as it is ready, even through a pipe, since one template can take
        // long.
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}

// Goes to stderr after a usage error and to stdout when help was asked for. The text is a format
// string whose one placeholder takes kModelledPlayer, so a literal brace added to it must be
// doubled.
void Usage(std::FILE* to = stderr) {
    fmt::print(
        to,
        "usage: tile-meadow-levels check [FILE...] [--icons N] [--seeds N] [--budget NODES]\n"
        "       tile-meadow-levels solve TEMPLATE --seed S [--budget NODES]\n"
        "       tile-meadow-levels estimate [TEMPLATE...] [--seeds N] [--budget NODES]\n"
        "       tile-meadow-levels play TEMPLATE --seed S [--bot NAME] [--trace FILE]\n"
        "       tile-meadow-levels stats [--deals N] [--bot NAME] [--player NAME] [--budget NODES] "
        "[--jobs N]\n"
        "                                [--chart FILE.svg]\n"
        "       tile-meadow-levels generate --tiles N --layers L --symmetry mirror|rotational|none --win W\n"
        "                                [--tolerance T] [--shuffle R] --seed S --out FILE [--jobs N]\n"
        "       tile-meadow-levels generate --curve FILE [--to LEVEL] [--report FILE] [--jobs N]\n"
        "\n"
        "Bots (--bot plays through the game's level objects, --player on the model):\n"
        "  strong    plans a win with the solver, else looks three picks ahead\n"
        "  random    any free tile\n"
        "  greedy    what a glance shows: finish a triple, else join an icon in the tray,\n"
        "            else the icon with the most free copies; never fills the tray needlessly\n"
        "  skill:S   a casual player of skill S from 0 to 1: a share S of the picks is thought\n"
        "            two picks ahead (three from 0.9), the rest are greedy glances. Casual\n"
        "            players do not plan a whole board; they see the next move or two and\n"
        "            now and then tap the obvious pair without looking at what it uncovers,\n"
        "            which is what loses levels. Seeded: a seed replays the same game.\n"
        "\n"
        "stats: one row per level in play order (* marks a breather). winnable, lost and\n"
        "unproven are the solver's verdicts on the seed's first deal (lost deals are dealt\n"
        "again by the game); player is the win rate of --player (default {}) on the\n"
        "deal the game hands out; the curve line names neighbours whose win rates differ\n"
        "by more than two standard errors of the deals played. --chart writes it as SVG.\n"
        "\n"
        "generate: draws layouts from the seed (shape families, symmetry, raised layers) and\n"
        "keeps the first that passes check, whose deals the solver proves winnable (99.5 %\n"
        "of 200, the re-deal saving the rest), whose player win rate is on target, and that\n"
        "differs from every layout of the set in at least 20 % of its cells after the best\n"
        "shift and mirror. --curve makes every level of content/levels/curve.json.\n",
        kModelledPlayer);
}

}  // namespace

// Declared outside the unnamed namespace because they are defined in other source files; inside it
// they would become separate local functions and fail to link. With no shared header, a changed
// signature must be changed here too.
int PlayCommand(int argc, char** argv);
int GenerateCommand(int argc, char** argv);
int StatsCommand(int argc, char** argv);

// Exit code 2 stands for bad usage throughout. The commands handled before ParseArgs get the raw
// command line; check, solve and estimate share the arguments parsed here.
int main(int argc, char** argv) {
    if (argc < 2) {
        Usage();
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "help") {
        Usage(stdout);
        return 0;
    }
    if (command == "play") return PlayCommand(argc, argv);
    if (command == "stats") return StatsCommand(argc, argv);
    if (command == "generate") return GenerateCommand(argc, argv);
    const std::optional<Args> args = ParseArgs(argc, argv, 2);
    if (!args) return 2;
    if (command == "check") return Check(*args);
    if (command == "solve") return SolveCommand(*args);
    if (command == "estimate") return Estimate(*args);
    // An unknown command gets here only if its arguments parse; otherwise the return above has
    // already ended the run with the same code.
    Usage();
    return 2;
}
