#pragma once
// The level designer: makes new layouts from a seed and a target (tiles, layers, symmetry and
// the modelled player's win rate), keeps those that are sound, provably winnable, on target and
// unlike every layout already in the set. Engine-free: it works on templates and the model.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/level_template.h"

namespace Puzzle {

enum class Symmetry { Mirror, Rotational, None };
const char* ToString(Symmetry symmetry);
std::optional<Symmetry> SymmetryFromName(std::string_view name);

struct DesignTarget {
    int tiles = 90;
    int layers = 4;
    Symmetry symmetry = Symmetry::Mirror;
    double winRate = 0.6;    // of the modelled player, 0 ... 1
    double tolerance = 0.1;  // the measured rate may miss winRate by this much
    float shuffleRate = 0.3f;
    // Widest share of the target tile count a candidate may miss it by.
    double tileSlack = 0.2;
};

// The cells of a layout on the quarter-unit lattice, the layer counted from the bottom.
struct LayoutCell {
    int qx = 0;
    int qy = 0;
    int layer = 0;
    bool operator==(const LayoutCell&) const = default;
};
std::vector<LayoutCell> LayoutCells(const LevelTemplate& level);

// The share of cells (of the larger layout) that differ after the best shift and mirror: 0 for
// the same layout wherever it lies, 1 for layouts with nothing in common.
double LayoutDifference(const LevelTemplate& a, const LevelTemplate& b);
// Layouts that differ in fewer than this share of their cells are near-copies.
inline constexpr double kNearCopyDifference = 0.2;

// One candidate drawn from a seed, before any judging: its shape family, how the layers were
// raised and its tiles. Nothing when the draw gives no sound shape for the target (too wide,
// too few layers, lonely tiles, a count that cannot be made a multiple of three while keeping
// the symmetry).
struct DesignDraft {
    LevelTemplate level;
    std::string family;
    std::string style;
};
std::optional<DesignDraft> DraftLayout(const DesignTarget& target, std::uint64_t seed, int iconTableSize);

// The most distinct icons a designed board deals: the built-in icon table's twenty.
inline constexpr int kDesignIconLimit = 20;

struct JudgeOptions {
    int deals = 200;
    int quickDeals = 50;  // the win rate must also lie on target over the first this many deals
    std::uint64_t solveBudget = 2'000'000;
    double skill = 0.4;             // the modelled player
    double minProvenShare = 0.995;  // of the first deals, proven winnable by the solver
    int iconTableSize = kDesignIconLimit;
};

struct Verdict {
    bool sound = false;  // the template checks pass
    int deals = 0;
    int winnable = 0;  // first deals the solver proved winnable
    int lost = 0;      // first deals it proved lost
    int unproven = 0;  // first deals it could not decide
    int covered = 0;   // of the lost or unproven, those whose game deal (after re-deals) is proven winnable
    double winRate = 0;
    double quickWinRate = 0;
    bool kept = false;
    std::string reason;  // why not kept
};

// Whether the player (skill, seeded per deal) wins the game's deal of seeds 0 ... deals-1.
double PlayerWinRate(const LevelTemplate& level, int deals, double skill);

// Checks, proves and measures one template against the target.
Verdict Judge(const LevelTemplate& level, const DesignTarget& target, const JudgeOptions& options);

struct DesignResult {
    LevelTemplate level;
    std::string family;
    std::string style;
    std::uint64_t seed = 0;  // the candidate's own seed
    int tried = 0;           // candidates drawn up to and including this one
    Verdict verdict;
};

struct DesignOptions {
    JudgeOptions judge;
    int threads = 1;
    int maxCandidates = 400;
    // Candidates judged side by side; the kept one is always the first that passes, so the
    // result does not depend on the number of threads.
    int batch = 16;
};

// The seed of candidate k of a run seeded `seed`.
std::uint64_t CandidateSeed(std::uint64_t seed, int candidate);

// Candidate k of a run seeded `seed`, drafted, aimed at the target and judged. Judging needs no
// knowledge of the set, so candidates of many levels can be judged side by side.
struct JudgedCandidate {
    std::optional<DesignDraft> draft;
    Verdict verdict;
    int index = 0;
};
JudgedCandidate JudgeCandidate(const DesignTarget& target, std::uint64_t seed, int candidate,
                               const JudgeOptions& options);

// The first of `judged` (in order) that was kept and is not a near-copy of a layout in
// `existing`, named with a name not in `takenNames`.
std::optional<DesignResult> KeepFirst(std::vector<JudgedCandidate>& judged,
                                      const std::vector<const LevelTemplate*>& existing,
                                      const std::vector<std::string>& takenNames, std::uint64_t seed);

// Draws candidates firstCandidate, firstCandidate + 1, ... and keeps the first that passes
// every rule and is not a near-copy of a layout in `existing`; names it with a name not in
// `takenNames`. Nothing when none below maxCandidates passes.
std::optional<DesignResult> DesignLevel(const DesignTarget& target, std::uint64_t seed,
                                        const std::vector<const LevelTemplate*>& existing,
                                        const std::vector<std::string>& takenNames,
                                        const DesignOptions& options, int firstCandidate = 0);

// A name from the word list for a family, not among `taken`; deterministic from the seed.
std::string DesignName(const std::string& family, std::uint64_t seed, const std::vector<std::string>& taken);

// The template as the shipped files write it: one line of JSON.
std::string TemplateJson(const LevelTemplate& level);

}  // namespace Puzzle
