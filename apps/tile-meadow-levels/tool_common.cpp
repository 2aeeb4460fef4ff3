/*
 * Turns the command line into plain words and option pairs, and finds, loads and checks templates
 * for the commands. Parsing accepts any option name; the commands then have the names and numbers
 * checked in separate steps. Loading goes through the path lookup, which falls back to the content
 * folder. Failures are printed here on stderr, so a caller only has to choose its exit code.
 */
#include "tool_common.h"

#include <fmt/format.h>

#include <cstdlib>

#include "puzzle/solver.h"
#include "scenes/game_content.h"
#include "scenes/icon_table.h"

namespace fs = std::filesystem;

namespace LevelTool {

std::optional<Args> ParseArgs(int argc, char** argv, int first) {
    Args a;
    for (int i = first; i < argc; ++i) {
        const std::string s = argv[i];
        if (s.rfind("--", 0) != 0) {
            a.positional.push_back(s);
            continue;
        }
        if (i + 1 >= argc) {
            fmt::print(stderr, "option {} needs a value\n", s);
            return std::nullopt;
        }
        // The next word is taken whatever it looks like, and a repeated option keeps its last
        // value.
        a.options[s.substr(2)] = argv[++i];
    }
    return a;
}

bool OnlyKnownOptions(const Args& a, std::initializer_list<const char*> known) {
    for (const auto& [key, value] : a.options) {
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) {
            fmt::print(stderr, "unknown option --{}\n", key);
            return false;
        }
    }
    return true;
}

std::optional<std::uint64_t> NumberOption(const Args& a, const std::string& key, std::uint64_t fallback) {
    const auto it = a.options.find(key);
    if (it == a.options.end()) return fallback;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(it->second.c_str(), &end, 10);
    // strtoull would wrap \"-1\" to a huge number, so a leading minus is refused. *end catches
    // trailing text as in \"12x\".
    if (it->second.empty() || *end != '\0' || it->second[0] == '-') {
        fmt::print(stderr, "--{} expects a non-negative whole number, got \"{}\"\n", key, it->second);
        return std::nullopt;
    }
    return v;
}

fs::path LevelsDir() {
    return fs::path(Content::ContentDir()) / "levels";
}

fs::path Resolve(const std::string& name) {
    // An existing path wins over a shipped template of the same name.
    if (fs::exists(name)) return name;
    for (const fs::path& candidate : {LevelsDir() / name, LevelsDir() / (name + ".json")})
        if (fs::exists(candidate)) return candidate;
    return name;
}

std::optional<Puzzle::LevelTemplate> LoadForStudy(const std::string& name) {
    Puzzle::LoadResult<Puzzle::LevelTemplate> level = Puzzle::LoadLevelTemplate(Resolve(name));
    if (!level) {
        fmt::print(stderr, "{}\n", level.error);
        return std::nullopt;
    }
    // Checks against the tile set's capacity, not the shipped icon count that check uses by
    // default, so the icon table isn't needed here.
    const std::vector<std::string> problems =
        Puzzle::ValidateTemplate(*level.value, Puzzle::TileSet::kCapacity);
    if (!problems.empty()) {
        for (const std::string& p : problems) fmt::print(stderr, "{}\n", p);
        return std::nullopt;
    }
    return std::move(level.value);
}

int ShippedIconCount() {
    std::vector<std::string> problems;
    const auto icons =
        Content::ReadIconTable((fs::path(Content::ContentDir()) / "art" / "icons.json").string(), problems);
    for (const std::string& p : problems) fmt::print(stderr, "{}\n", p);
    return static_cast<int>(icons.size());
}

}  // namespace LevelTool
