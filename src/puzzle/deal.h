#pragma once
// Dealing icons to the tiles of a level. The level controller and the level tool both deal through
// these functions, so a seed names the same deal everywhere.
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

}  // namespace Puzzle
