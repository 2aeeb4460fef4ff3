// tile-meadow-levels generate: the level designer.
//
//   generate --tiles N --layers L --symmetry mirror|rotational|none --win W [--tolerance T]
//            [--shuffle R] --seed S --out FILE [--jobs N]
//                              one layout for one target, unlike every shipped layout
//   generate --curve FILE [--to LEVEL] [--jobs N] [--report FILE]
//                              every level the curve names, written beside it as gen_NNN.json,
//                              and the sequence that plays them after the hand-made loop
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "puzzle/layout_designer.h"
#include "puzzle/level_template.h"
#include "shell/content_reader.h"
#include "tool_common.h"

namespace fs = std::filesystem;
using namespace Puzzle;
using namespace LevelTool;

namespace {

// sysconf gives -1 when the count is not known; the run then falls back to one thread, so the
// default for --jobs is never below 1.
int DefaultThreads() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

// Searching backwards from position 0 can only match at the very start: "gen_007.json" is
// generated, "old_gen_7.json" is not. ReadHandMade depends on this to tell the tool's own output
// from the hand-made levels, so the prefix must stay the one GenerateCurve writes.
bool IsGenerated(const std::string& fileName) {
    return fileName.rfind("gen_", 0) == 0;
}

// Puts what was asked (from `t`) before the first bar and what was made (from `r`) after it.
// GenerateCurve passes the curve's own target even when DesignCurveLevel moved the layers, so such
// a level shows, say, "layers 4" on the left and "layers 5" on the right.
std::string ReportLine(int level, const DesignTarget& t, const DesignResult& r, bool breather, bool hard) {
    const Verdict& v = r.verdict;
    // Counts the distinct depths really in use, so gaps do not add to it: tiles at depths 0, 1 and
    // 3 make three layers.
    std::set<int> layers;
    for (const TemplateTile& tile : r.level.tiles) layers.insert(tile.GetDeep());
    return fmt::format(
        "level {:3} {:<13} seed {:016x} target {:3} tiles {} layers {:<10} win {:.2f}±{:.2f}{} | {:<20} "
        "{:<9} "
        "{:<8} tiles {:3} layers {} | win {:.2f} (first {}: {:.2f}) | proven {}/{} lost {} unproven {} "
        "re-dealt won {} | "
        "tried {}",
        level, fmt::format("gen_{:03}.json", level), r.seed, t.tiles, t.layers, ToString(t.symmetry),
        t.winRate, t.tolerance, breather ? " breather" : (hard ? " hard" : ""), r.level.name, r.family,
        r.style, r.level.tiles.size(), layers.size(), v.winRate, 50, v.quickWinRate, v.winnable, v.deals,
        v.lost, v.unproven, v.covered, r.tried);
}

// Replaces the whole file and reports a failure on stderr itself, so callers only need to stop.
// The folder must exist already; none is created here.
bool WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so the stream has to be closed before it is tested: a disk that
    // fills up may only show at this point.
    out.close();
    if (!out) {
        fmt::print(stderr, "cannot write {}\n", path.string());
        return false;
    }
    return true;
}

// Null means that the reason has been printed, whether the file could not be read, went over the
// size limit or did not parse.
std::optional<nlohmann::json> ReadJson(const fs::path& path) {
    const Platform::FileRead file = Platform::Files::ReadFile(path.string(), ContentData::kMaxFileBytes);
    if (!file.Ok()) {
        fmt::print(stderr, "{}: {}\n", path.string(), file.Missing() ? "cannot open the file" : file.error);
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(file.bytes);
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}: {}\n", path.string(), e.what());
        return std::nullopt;
    }
}

// One entry of the curve file. The designer works from `target` alone; `breather` and `hard` are
// labels for the report, and `breather` also puts the file in the sequence's breathers list.
struct CurveLevel {
    int level = 0;
    DesignTarget target;
    bool breather = false;
    bool hard = false;
};

// One bad entry refuses the whole curve, so no level is designed from a half-read file. `seed` may
// have been set even when the result is null, so use it only after checking the result.
std::optional<std::vector<CurveLevel>> ReadCurve(const fs::path& path, std::uint64_t& seed) {
    const auto doc = ReadJson(path);
    if (!doc) return std::nullopt;
    std::vector<CurveLevel> out;
    try {
        seed = doc->at("seed").get<std::uint64_t>();
        // One tolerance serves every level of the curve; it is copied into each target below.
        const double tolerance = doc->at("tolerance").get<double>();
        for (const auto& l : doc->at("levels")) {
            CurveLevel c;
            c.level = l.at("level").get<int>();
            c.target.tiles = l.at("tiles").get<int>();
            c.target.layers = l.at("layers").get<int>();
            const auto symmetry = SymmetryFromName(l.at("symmetry").get<std::string>());
            if (!symmetry) {
                fmt::print(stderr, "{}: level {}: symmetry must be mirror, rotational or none\n",
                           path.string(), c.level);
                return std::nullopt;
            }
            c.target.symmetry = *symmetry;
            c.target.winRate = l.at("winRate").get<double>();
            c.target.tolerance = tolerance;
            c.target.shuffleRate = l.at("shuffleRate").get<float>();
            // These two flags may be left out and then count as false. The fields read with at()
            // are required: a missing one throws and ends in the catch below.
            c.breather = l.value("breather", false);
            c.hard = l.value("hard", false);
            out.push_back(c);
        }
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}: {}\n", path.string(), e.what());
        return std::nullopt;
    }
    return out;
}

// The hand-made layouts the generated ones must not copy, and the sequence they sit in.
struct HandMade {
    // File names as they stand in sequence.json, kept in their order so that SequenceJson can
    // write them back unchanged.
    std::vector<std::string> levelUp, loop, breathers;
    std::vector<LevelTemplate> templates;
};

// Drops the gen_ files of an earlier run from all three lists. Without that, a new run would be
// compared with its own old output, and SequenceJson would list those files a second time.
std::optional<HandMade> ReadHandMade(const fs::path& dir) {
    const auto doc = ReadJson(dir / "sequence.json");
    if (!doc) return std::nullopt;
    HandMade h;
    for (const auto& [key, list] :
         {std::pair{"levelUp", &h.levelUp}, std::pair{"loop", &h.loop}, std::pair{"breathers", &h.breathers}})
        if (doc->contains(key))
            for (const auto& name : doc->at(key))
                if (!IsGenerated(name.get<std::string>())) list->push_back(name.get<std::string>());
    // Only levelUp and loop are loaded as templates to compare against; the breathers are kept as
    // names. One template that fails to load ends the run, since a layout could otherwise copy it
    // unnoticed.
    for (const auto* list : {&h.levelUp, &h.loop})
        for (const std::string& name : *list) {
            LoadResult<LevelTemplate> t = LoadLevelTemplate(dir / name);
            if (!t) {
                fmt::print(stderr, "{}\n", t.error);
                return std::nullopt;
            }
            h.templates.push_back(std::move(*t.value));
        }
    return h;
}

// The generated files go after the hand-made ones in loop and breathers, and levelUp gets none.
// Names are written between quotes without escaping, so they must hold no quotes or backslashes.
std::string SequenceJson(const HandMade& h, const std::vector<std::string>& generated,
                         const std::vector<std::string>& generatedBreathers) {
    auto list = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        std::string out = "[";
        bool first = true;
        for (const auto* part : {&a, &b})
            for (const std::string& s : *part) {
                // The comma goes before each name but the first, across both parts, so an empty
                // part leaves no stray comma: loop ["a.json"] with generated ["gen_031.json"]
                // gives two entries and one comma.
                out += fmt::format("{}\n    \"{}\"", first ? "" : ",", s);
                first = false;
            }
        return out + "\n  ]";
    };
    return fmt::format("{{\n  \"levelUp\": {},\n  \"loop\": {},\n  \"breathers\": {}\n}}\n",
                       list(h.levelUp, {}), list(h.loop, generated), list(h.breathers, generatedBreathers));
}

// The designer's options for the tool's runs on `threads` threads.
DesignOptions ToolDesignOptions(int threads) {
    // Both callers stop with exit code 1 when the icon table size comes out as zero or less, so a
    // run never starts without icons.
    DesignOptions options;
    options.threads = threads;
    // No more icons than the built-in table holds, as the hand-made levels: a board then plays
    // with either table.
    options.judge.iconTableSize = std::min(ShippedIconCount(), kDesignIconLimit);
    return options;
}

// Seconds since a run's start, for its progress lines.
class RunClock {
  public:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

  private:
    // Starts when the object is made, so create it just before the work to be timed. The steady
    // clock keeps the figure right when the system time is changed.
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Judging a candidate needs nothing of the set, so the first few candidates of every level
// are judged side by side on all threads; only keeping one (the near-copy check against the
// levels before it) goes level by level. Most levels keep one of these.
constexpr int kEarly = 4;

// The result has one row per entry of `wanted`, in the same order, with kEarly candidates in each.
// options.threads must be at least 1, or the wait below would never end; GenerateCommand checks
// this for --jobs.
std::vector<std::vector<JudgedCandidate>> JudgeFirstCandidates(const std::vector<CurveLevel>& wanted,
                                                               std::uint64_t seed,
                                                               const DesignOptions& options,
                                                               const RunClock& clock) {
    // All slots exist before a thread starts and the vectors are not resized afterwards, so each
    // worker can write to its own slot without a lock.
    std::vector<std::vector<JudgedCandidate>> early(wanted.size(), std::vector<JudgedCandidate>(kEarly));
    std::atomic<std::size_t> next{0}, done{0};
    const std::size_t units = wanted.size() * kEarly;
    auto work = [&] {
        // The shared counter hands each unit to exactly one thread, and a thread that finishes
        // early simply takes the next. With kEarly at 4, unit 9 is candidate 1 of wanted[2] (9 / 4
        // = 2, 9 % 4 = 1).
        for (std::size_t u = next++; u < units; u = next++) {
            const CurveLevel& c = wanted[u / kEarly];
            // The seed comes from the level's number, not its place in `wanted`, so cutting the
            // curve short with --to leaves the seeds of the remaining levels alone.
            // DesignCurveLevel must derive it the same way to match these candidates.
            early[u / kEarly][u % kEarly] = JudgeCandidate(c.target, CandidateSeed(seed, c.level),
                                                           static_cast<int>(u % kEarly), options.judge);
            ++done;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < options.threads; ++t) pool.emplace_back(work);
    // This thread only reports progress, twice a second. The loop ends once every unit is counted;
    // the joins after it make sure no worker still uses the locals captured by reference.
    while (done < units) {
        fmt::print(stderr, "\r{} of {} first candidates judged, {:.0f} s   ", done.load(), units,
                   clock.Seconds());
        std::fflush(stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (std::thread& t : pool) t.join();
    return early;
}

// One level of the curve: the first of its early candidates that can be kept, else a fresh
// design. A target no candidate meets is tried again a layer deeper, then a layer shallower (a
// deeper board is harder); the report line shows the layers kept. Adds the candidates tried.
std::optional<DesignResult> DesignCurveLevel(const CurveLevel& c, std::vector<JudgedCandidate>& early,
                                             const std::vector<const LevelTemplate*>& existing,
                                             const std::vector<std::string>& names, std::uint64_t seed,
                                             const DesignOptions& options, int& tried) {
    // The early candidates were judged without looking at the other levels, so the comparison with
    // `existing` and `names` happens here, one level at a time.
    auto result = KeepFirst(early, existing, names, CandidateSeed(seed, c.level));
    if (!result)
        result = DesignLevel(c.target, CandidateSeed(seed, c.level), existing, names, options, kEarly);
    // Reached without a result only when the target as written failed. A target of 4 layers is
    // tried at 5, then at 3; a target of 1 is tried at 2 and then stops, since 0 layers is no
    // board.
    for (const int change : {1, -1}) {
        if (result || c.target.layers + change < 1) break;
        DesignTarget moved = c.target;
        moved.layers += change;
        fmt::print(stderr, "\nlevel {}: no candidate met the target; trying {} layers\n", c.level,
                   moved.layers);
        // Leaves out the kEarly argument used above: the early candidates were judged for the
        // original target, so none of them counts for the moved one.
        result = DesignLevel(moved, CandidateSeed(seed, c.level), existing, names, options);
        if (result) tried += options.maxCandidates;
    }
    if (result) tried += result->tried;
    return result;
}

// Returns 2 for a bad option and 1 when reading, designing or writing fails. Each level file is
// written as soon as its level is kept, so a run that stops midway leaves the earlier gen_ files
// changed but sequence.json as it was.
int GenerateCurve(const Args& a, int threads) {
    const fs::path curvePath = a.options.at("curve");
    const fs::path dir = curvePath.parent_path().empty() ? fs::path(".") : curvePath.parent_path();
    std::uint64_t seed = 0;
    const auto curve = ReadCurve(curvePath, seed);
    if (!curve) return 1;
    const auto to = NumberOption(a, "to", 1'000'000);
    if (!to) return 2;
    const auto handMade = ReadHandMade(dir);
    if (!handMade) return 1;
    std::vector<LevelTemplate> made;
    made.reserve(curve->size());
    std::vector<std::string> names, files, breathers, report;
    for (const LevelTemplate& t : handMade->templates) names.push_back(t.name);
    const DesignOptions options = ToolDesignOptions(threads);
    if (options.judge.iconTableSize <= 0) return 1;
    const RunClock clock;
    std::vector<CurveLevel> wanted;
    // Levels past --to are left out altogether, and so also from the new sequence.json, even when
    // their gen_ files still lie in the folder.
    for (const CurveLevel& c : *curve)
        if (c.level <= static_cast<int>(*to)) wanted.push_back(c);
    std::vector<std::vector<JudgedCandidate>> early = JudgeFirstCandidates(wanted, seed, options, clock);
    int tried = 0;
    for (std::size_t li = 0; li < wanted.size(); ++li) {
        const CurveLevel& c = wanted[li];
        // Built anew for each level because it points into `made`, which grows by one each round.
        // Every level is thus compared with the hand-made layouts and all those kept before it,
        // which is why this loop cannot run in parallel.
        std::vector<const LevelTemplate*> existing;
        for (const LevelTemplate& t : handMade->templates) existing.push_back(&t);
        for (const LevelTemplate& t : made) existing.push_back(&t);
        fmt::print(stderr, "\rlevel {} of {}: {} candidate(s) so far, {:.0f} s   ", c.level,
                   wanted.back().level, tried, clock.Seconds());
        std::fflush(stderr);
        auto result = DesignCurveLevel(c, early[li], existing, names, seed, options, tried);
        if (!result) {
            fmt::print(stderr, "\nlevel {}: no candidate of {} met the target; widen it in {}\n", c.level,
                       options.maxCandidates, curvePath.string());
            return 1;
        }
        const std::string file = fmt::format("gen_{:03}.json", c.level);
        if (!WriteFile(dir / file, TemplateJson(result->level))) return 1;
        report.push_back(ReportLine(c.level, c.target, *result, c.breather, c.hard));
        files.push_back(file);
        if (c.breather) breathers.push_back(file);
        // The name is copied before the level is moved into `made`; the file and the report line
        // above also need the level intact.
        names.push_back(result->level.name);
        made.push_back(std::move(result->level));
    }
    const double seconds = clock.Seconds();
    // Blanks the progress line with 70 spaces and returns to its start, so that later output does
    // not mix with it.
    fmt::print(stderr, "\r{:70}\r", "");
    // Comes after all the level files, so the new sequence never names a level that was not
    // written.
    if (!WriteFile(dir / "sequence.json", SequenceJson(*handMade, files, breathers))) return 1;
    std::string text;
    for (const std::string& line : report) text += line + "\n";
    // The average counts the rejected candidates too: 30 tried for 12 kept prints 2.50. A run that
    // kept nothing prints 0.00 instead of dividing by zero.
    text += fmt::format(
        "{} level(s) kept of {} candidate(s) ({:.2f} tried per level kept), {:.0f} s on {} thread(s)\n",
        made.size(), tried, made.empty() ? 0.0 : static_cast<double>(tried) / made.size(), seconds, threads);
    fmt::print("{}", text);
    if (const auto it = a.options.find("report"); it != a.options.end() && !WriteFile(it->second, text))
        return 1;
    return 0;
}

// The one level's target from its flags; null (its line printed) when one is missing or will
// not do.
std::optional<DesignTarget> ReadDesignTarget(const Args& a) {
    // Checked first, so the fallback values given for these options further down never take
    // effect.
    for (const char* key : {"tiles", "layers", "symmetry", "win", "seed", "out"})
        if (!a.options.contains(key)) {
            fmt::print(stderr, "generate: --{} is needed (or --curve FILE)\n", key);
            return std::nullopt;
        }
    DesignTarget target;
    const auto tiles = NumberOption(a, "tiles", 0), layers = NumberOption(a, "layers", 0),
               seed = NumberOption(a, "seed", 0);
    if (!tiles || !layers || !seed) return std::nullopt;
    // Checked on the wide numbers, before they are narrowed to int, so a huge value cannot wrap
    // into the range.
    if (*tiles < 9 || *tiles > kMaxTemplateTiles || *layers < 1 || *layers > 9) {
        fmt::print(stderr, "generate: --tiles expects 9 ... {}, --layers 1 ... 9\n", kMaxTemplateTiles);
        return std::nullopt;
    }
    target.tiles = static_cast<int>(*tiles);
    target.layers = static_cast<int>(*layers);
    const auto symmetry = SymmetryFromName(a.options.at("symmetry"));
    if (!symmetry) {
        fmt::print(stderr, "generate: --symmetry expects mirror, rotational or none\n");
        return std::nullopt;
    }
    target.symmetry = *symmetry;
    // A missing option gives the fallback, while a bad one prints its line and gives null. The
    // whole text must be a number: "0.5x" is refused because strtod stops at the x, and an empty
    // value because nothing was read.
    auto fraction = [&](const char* key, double fallback) -> std::optional<double> {
        const auto it = a.options.find(key);
        if (it == a.options.end()) return fallback;
        char* end = nullptr;
        const double v = std::strtod(it->second.c_str(), &end);
        // Written as "not within the range" so that NaN, for which every comparison is false, is
        // refused as well.
        if (end == it->second.c_str() || *end != '\0' || !(v >= 0 && v <= 1)) {
            fmt::print(stderr, "generate: --{} expects a number from 0 to 1, got \"{}\"\n", key, it->second);
            return std::nullopt;
        }
        return v;
    };
    const auto win = fraction("win", 0), tolerance = fraction("tolerance", 0.1),
               shuffle = fraction("shuffle", 0.3);
    if (!win || !tolerance || !shuffle) return std::nullopt;
    target.winRate = *win;
    target.tolerance = *tolerance;
    target.shuffleRate = static_cast<float>(*shuffle);
    return target;
}

int GenerateOne(const Args& a, int threads) {
    const auto target = ReadDesignTarget(a);
    if (!target) return 2;
    const auto seed = NumberOption(a, "seed", 0);  // read, and found good, with the target
    if (!seed) return 2;
    std::vector<std::string> problems;
    // Must outlive the DesignLevel call, since `existing` points into its templates. Unlike a
    // curve run, this one also compares with the generated levels that the sequence lists.
    const SequenceReport shipped = ReadLevelSequence(LevelsDir());
    std::vector<const LevelTemplate*> existing;
    std::vector<std::string> names;
    for (const auto* list : {&shipped.sequence.levelUp, &shipped.sequence.loop})
        for (const LevelTemplate& t : *list) {
            existing.push_back(&t);
            names.push_back(t.name);
        }
    const DesignOptions options = ToolDesignOptions(threads);
    if (options.judge.iconTableSize <= 0) return 1;
    const auto result = DesignLevel(*target, *seed, existing, names, options);
    if (!result) {
        fmt::print(stderr, "generate: no candidate of {} met the target\n", options.maxCandidates);
        return 1;
    }
    if (!WriteFile(a.options.at("out"), TemplateJson(result->level))) return 1;
    fmt::print("{}\n", ReportLine(0, *target, *result, false, false));
    return 0;
}

}  // namespace

// Parsing starts at argument 2, after the program and the command name. Both forms share one list
// of known options, and --curve decides: when it is given, the flags for a single layout are
// accepted but not read.
int GenerateCommand(int argc, char** argv) {
    const auto a = ParseArgs(argc, argv, 2);
    if (!a || !OnlyKnownOptions(*a, {"tiles", "layers", "symmetry", "win", "tolerance", "shuffle", "seed",
                                     "out", "jobs", "curve", "to", "report"}))
        return 2;
    const auto jobs = NumberOption(*a, "jobs", static_cast<std::uint64_t>(DefaultThreads()));
    if (!jobs) return 2;
    // The lower bound matters most: JudgeFirstCandidates waits for its workers and needs at least
    // one.
    if (*jobs < 1 || *jobs > 256) {
        fmt::print(stderr, "--jobs expects a number of threads from 1 to 256, got {}\n", *jobs);
        return 2;
    }
    if (a->options.contains("curve")) return GenerateCurve(*a, static_cast<int>(*jobs));
    return GenerateOne(*a, static_cast<int>(*jobs));
}
