#pragma once
// --autoplay-skill S: the autoplay plays as a casual player of skill S (a SkillBot) instead of
// the strong bot, so a long run also loses levels and goes through the game over, the revive and
// the retry.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "puzzle/bots.h"

namespace Puzzle {

// Takes --autoplay-skill S (0 ... 1) out of args and adds its usage line to the app's. False,
// with error set, for a bad or missing value.
bool ExtractAutoplaySkill(std::vector<std::string>& args, std::string& error);
// The skill asked for, if any.
std::optional<double>& AutoplaySkill();

// The seed of the autoplay's skill bot: one run replays the same picks for the same game seed.
inline constexpr std::uint64_t kAutoplaySkillSeed = 0x7EA5EED;

}  // namespace Puzzle
