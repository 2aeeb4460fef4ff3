#pragma once
// Plays one deal of a level template headless, through the real board, tray and level
// controller, with a fixed frame time and a bot that taps a tile whenever the tray is at rest.
// The level tool's play and stats commands and the benchmark use it.
#include <cstdint>
#include <memory>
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

// "strong" or "random" (seeded); null for another name.
std::unique_ptr<IBot> MakeBot(const std::string& name, std::uint64_t seed);

// Runs in a world of its own (the caller's world is current again afterwards) and draws the deal
// from a random source seeded with `seed`, so the icons are those of DealIcons for that seed.
RunResult RunLevel(const LevelTemplate& level, const std::string& templatePath, std::uint64_t seed, IBot& bot,
                   const RunOptions& options = {});

}  // namespace Puzzle
