#pragma once
// Dealing icons to the tiles of a level. The level controller and the level tool both deal through
// these functions, so a seed names the same deal everywhere.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/random.h"

namespace Puzzle {

struct LevelTemplate;

// deeps: the layer of every tile in board order (the board's tiles, then any tiles already in the
// tray). Returns the icon of each of those tiles, in the same order, or nothing when the count is
// not a multiple of 3 (no icon can then be dealt).
//
// Icon j of the dealt sequence is floor(j / 3) mod a with a = DistinctIconCount(n, repeatRate).
// Tiles are grouped by layer (groups in order of first appearance), each group is shuffled, then
// round(shuffleRate x min(size of group i, size of group i+1)) tiles move from the front of group i
// to the end of group i+1, pair after pair, each group is shuffled again, and the groups in order
// receive the sequence. Shuffles are ListUtilities::Shuffle on the given source.
std::optional<std::vector<int>> DealIcons(const std::vector<int>& deeps, float repeatRate, float shuffleRate,
                                          Platform::IRandom& random);

// The same for a template's tiles in their file order, with an empty tray.
std::optional<std::vector<int>> DealIcons(const LevelTemplate& level, Platform::IRandom& random);

class PuzzleModel;

// Nodes the solver may spend on one deal when a level starts: typical deals are decided in far
// fewer, and a deal it cannot decide in time is played as dealt.
inline constexpr std::uint64_t kDealCheckBudget = 3'000;
// Deals after the first that a level start may try before it plays what it has.
inline constexpr int kMaxRedeals = 4;

struct CheckedDeal {
    std::vector<int> icons;
    int redeals = 0;  // deals thrown away because the solver proved them lost
};

// Deals as DealIcons does, asks the solver (within `budget` nodes) whether the deal can be won,
// and deals again from the next draws of the same source when it is proven lost, at most
// kMaxRedeals times; each re-deal is logged. A deal that is winnable or undecided is kept, so a
// source gives the deal DealIcons gives unless that one is lost. `model` holds the same tiles in
// the same order as `deeps`. Nothing when the count is not a multiple of 3.
std::optional<CheckedDeal> DealPlayableIcons(const std::vector<int>& deeps, const PuzzleModel& model,
                                             float repeatRate, float shuffleRate, Platform::IRandom& random,
                                             std::uint64_t budget = kDealCheckBudget);

// The game's deal of a template from a source: what a level start deals and what the level
// tool studies for a seed.
std::optional<CheckedDeal> DealPlayableIcons(const LevelTemplate& level, Platform::IRandom& random,
                                             std::uint64_t budget = kDealCheckBudget);

}  // namespace Puzzle
