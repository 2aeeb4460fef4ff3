#pragma once
// Design-time level templates: the tiles of a board, the icon-dealing rates and the tray settings,
// read from the JSON files under content/levels/. Pure data; the board and tray components are
// built from it elsewhere.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace Puzzle {

// One tile as laid out at design time. x and y are the centre in the board plane, z the depth
// (smaller z is nearer the camera, so it covers tiles of larger z).
struct TemplateTile {
    float x = 0;
    float y = 0;
    float z = 0;
    Platform::Vector2 size{1, 1};

    // The layer: z x 10 rounded to the nearest integer, halves to even. Smaller is higher.
    int GetDeep() const;
    Platform::Vector2 Center() const { return {x, y}; }
    Platform::Vector2 Min() const { return Center() - size / 2; }
    Platform::Vector2 Max() const { return Center() + size / 2; }
};

int DeepFromZ(float z);

// Limits the level checks hold templates to: the solver's tile sets have room for 256 tiles, and a
// tray needs three slots to ever clear a triple.
inline constexpr int kMaxTemplateTiles = 256;
inline constexpr int kMinStackCount = 3;
inline constexpr int kMaxStackCount = 12;
// What the reader accepts: board coordinates and depths far beyond any design (the camera fits a
// board of a few units), tile sizes that stay drawable, and a tile list the checks can refuse by
// count without holding the whole of a runaway file.
inline constexpr double kMaxTileCoordinate = 1000;
inline constexpr double kMaxTileDepth = 100;
inline constexpr double kMinTileSize = 0.01;
inline constexpr double kMaxTileSize = 100;
inline constexpr std::size_t kMaxReadTiles = 100000;

// Strict rectangle overlap: touching edges or corners do not overlap.
bool TilesOverlap(const TemplateTile& a, const TemplateTile& b);

struct LevelTemplate {
    std::string name;
    std::string sourceName;  // the file it came from, for messages
    float repeatRate = 0;
    float shuffleRate = 0;
    int maxStackCount = 7;
    float cellMoveSpeed = 20;
    // In board order: the order in which the board collects its tiles, which the icon deal uses.
    std::vector<TemplateTile> tiles;
};

// The introductory templates, played once in order, then the loop templates, repeated forever.
struct LevelSequence {
    std::vector<LevelTemplate> levelUp;
    std::vector<LevelTemplate> loop;
    // Per loop entry: a deliberate easy level after a hard stretch ("breathers" in the file).
    std::vector<bool> loopBreather = {};

    // Template of level index i (i >= 0), or nullptr when there is none.
    const LevelTemplate* GetBoardTemplate(int levelIndex) const;
};

template <typename T>
struct LoadResult {
    std::optional<T> value;
    std::string error;  // "<file>: <where>: <problem>" when value is empty

    explicit operator bool() const { return value.has_value(); }
    static LoadResult Fail(std::string message) { return {std::nullopt, std::move(message)}; }
};

// Number of distinct icons a deal uses for this many tiles: max(1, G - round(repeatRate x G)),
// G = tileCount / 3, rounded half to even in single precision like the deal itself.
int DistinctIconCount(int tileCount, float repeatRate);

LoadResult<LevelTemplate> ParseLevelTemplate(std::string_view jsonText, std::string_view sourceName);
LoadResult<LevelTemplate> LoadLevelTemplate(const std::filesystem::path& path);

// Reads <dir>/sequence.json and every template it names (file names relative to dir); the
// error holds every problem met, one a line.
LoadResult<LevelSequence> LoadLevelSequence(const std::filesystem::path& dir);

// The same reading, keeping the templates that loaded beside every problem found.
struct SequenceReport {
    LevelSequence sequence;
    std::vector<std::string> problems;
};
SequenceReport ReadLevelSequence(const std::filesystem::path& dir);

// Design problems of a loaded template, each a readable sentence naming the file; empty when sound.
std::vector<std::string> ValidateTemplate(const LevelTemplate& level, int iconTableSize);

}  // namespace Puzzle
