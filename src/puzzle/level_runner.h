#pragma once
// Plays one deal of a level template headless, through the real board, tray and level
// controller, with a fixed frame time and a bot that taps a tile whenever the tray is at rest.
// The level tool's play and stats commands and the benchmark use it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "puzzle/bots.h"
#include "puzzle/level_template.h"

namespace Puzzle {

struct RunTile {
    int id = 0;  // the tile's index in the template
    float x = 0, y = 0, z = 0, w = 1, h = 1;
    int icon = 0;
};

struct RunPick {
    int tile = -1;          // the tile tapped
    std::vector<int> free;  // tiles free just before the tap
    std::vector<int> tray;  // tray icons in slot order once the tray is at rest after the tap
    int cleared = 0;        // triples cleared from the tap until then
};

enum class RunOutcome { Cleared, Failed, Stalled };
const char* ToString(RunOutcome outcome);

struct RunResult {
    std::string templatePath;
    std::uint64_t seed = 0;
    int maxStackCount = 0;
    std::vector<RunTile> tiles;
    std::vector<RunPick> picks;
    RunOutcome outcome = RunOutcome::Stalled;
    int frames = 0;
    double goldEarned = 0;
    // Taps that did not reach their tile through the input layer (the press was then made
    // directly); any is a fault of the level objects or the layout.
    int missedTaps = 0;

    // {"template", "seed", "maxStackCount", "tiles", "picks", "result"}.
    std::string TraceJson() const;
};

struct RunOptions {
    float frameTime = 1.0f / 60.0f;
    // A deal that has not ended after this many frames is reported as stalled.
    int maxFrames = 200'000;
};

// "strong", "random", "greedy" or "skill:S" (seeded; see MakeBotByName); null for another name.
std::unique_ptr<IBot> MakeBot(const std::string& name, std::uint64_t seed);

// Runs in a world of its own (the caller's world is current again afterwards) and draws the deal
// from a random source seeded with `seed`, so the icons are those of DealIcons for that seed.
RunResult RunLevel(const LevelTemplate& level, const std::string& templatePath, std::uint64_t seed, IBot& bot,
                   const RunOptions& options = {});

// --- many deals: the level tool's stats ------------------------------------------------------

// What the deals of one template came to. Tallies of disjoint sets of deals add up.
struct LevelTally {
    int deals = 0;
    int wins = 0;                // cleared through the level objects by the chosen bot
    int picks = 0;               // taps made
    int faults = 0;              // stalled deals and deals with missed taps
    int winnable = 0;            // the solver found a win within its budget
    int randomWins = 0;          // a random player on the model cleared it
    int crowdedPicks = 0;        // picks after which the settled tray held kCrowdedTray tiles or more
    int lost = 0;                // the solver proved the seed's first deal cannot be won
    int playerWins = 0;          // the modelled player (StatsOptions::player) cleared it on the model
    int playerCrowdedPicks = 0;  // the same player's picks after which its tray held five or more

    static constexpr int kCrowdedTray = 5;

    void Add(const LevelTally& other);
    bool operator==(const LevelTally&) const = default;
    // One line of whole numbers, for handing tallies between processes.
    std::string ToLine() const;
    // Null for a line that is not ten non-negative whole numbers.
    static std::optional<LevelTally> FromLine(const std::string& line);
};

// Enough for the solver to decide every deal of the shipped templates.
inline constexpr std::uint64_t kToolSolveBudget = 2'000'000;
// The casual player the difficulty curve is drawn for.
inline constexpr const char* kModelledPlayer = "skill:0.4";

struct StatsOptions {
    std::string bot = "strong";  // a name MakeBot knows
    std::uint64_t solveBudget = kToolSolveBudget;
    // The player whose win rate is a template's difficulty, played on the model.
    std::string player = std::string(kModelledPlayer);
    RunOptions run;
};

// Plays deal `seed` of a template and tallies it alone.
LevelTally TallyDeal(const LevelTemplate& level, std::uint64_t seed, const StatsOptions& options);

// The deals of every template are numbered template by template (deal d of template t is unit
// t * deals + d); share k of n plays the units whose number leaves k when divided by n, so every
// share gets a like mix of small and large templates. Returns one tally per template; onDeal is
// told of each finished deal.
std::vector<LevelTally> TallyShare(
    const std::vector<LevelTemplate>& levels, std::uint64_t deals, int share, int shares,
    const StatsOptions& options,
    const std::function<void(std::size_t level, std::uint64_t seed)>& onDeal = {});

}  // namespace Puzzle
