#pragma once
// What every command of tile-meadow-levels shares: its command line, where the shipped
// templates are, and loading a template for study.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "puzzle/level_template.h"

namespace LevelTool {

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--name value" pairs, without the dashes
};

// Words from argv[first] on; every "--name" takes the next word as its value.
std::optional<Args> ParseArgs(int argc, char** argv, int first);
// False (after naming the first unknown option on stderr) when an option is not in the list.
bool OnlyKnownOptions(const Args& a, std::initializer_list<const char*> known);
// The option as a non-negative whole number, the fallback when absent, nothing (reported) when
// it is not a number.
std::optional<std::uint64_t> NumberOption(const Args& a, const std::string& key, std::uint64_t fallback);

// The levels of the content folder the game reads (TILE_MEADOW_CONTENT when set).
std::filesystem::path LevelsDir();
// A template named by path, by file name in content/levels, or by file name without ".json".
std::filesystem::path Resolve(const std::string& name);
// Loads and checks a template; problems go to stderr and give nothing.
std::optional<Puzzle::LevelTemplate> LoadForStudy(const std::string& name);
// How many pictures the icon table (art/icons.json of the content folder) has; 0 (its problems
// on stderr) if unreadable.
int ShippedIconCount();

}  // namespace LevelTool
