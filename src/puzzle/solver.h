#pragma once
// A compact, engine-free model of one dealt level and an exhaustive solver over it.
//
// The model plays a patient player: every picked tile has come to rest before the next pick, so a
// triple clears the moment its third tile arrives and the tray is full when it holds
// maxStackCount tiles with nothing left to clear.
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace Puzzle {

struct LevelTemplate;

// A set of tile indices 0 ... 255.
class TileSet {
  public:
    static constexpr int kWords = 4;
    static constexpr int kCapacity = kWords * 64;

    void Set(int i) { _w[Word(i)] |= Bit(i); }
    void Reset(int i) { _w[Word(i)] &= ~Bit(i); }
    bool Test(int i) const { return (_w[Word(i)] & Bit(i)) != 0; }
    bool Empty() const { return (_w[0] | _w[1] | _w[2] | _w[3]) == 0; }
    int Count() const {
        int n = 0;
        for (std::uint64_t w : _w) n += std::popcount(w);
        return n;
    }
    bool Intersects(const TileSet& o) const {
        return ((_w[0] & o._w[0]) | (_w[1] & o._w[1]) | (_w[2] & o._w[2]) | (_w[3] & o._w[3])) != 0;
    }
    TileSet operator&(const TileSet& o) const {
        TileSet r;
        for (int k = 0; k < kWords; ++k) r._w[k] = _w[k] & o._w[k];
        return r;
    }
    bool operator==(const TileSet&) const = default;
    std::uint64_t Hash() const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (std::uint64_t w : _w) {
            h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xBF58476D1CE4E5B9ull;
        }
        return h ^ (h >> 31);
    }
    // Calls f(index) for every member in increasing order.
    template <typename F>
    void ForEach(F&& f) const {
        for (int k = 0; k < kWords; ++k) {
            std::uint64_t w = _w[k];
            while (w != 0) {
                f(k * 64 + std::countr_zero(w));
                w &= w - 1;
            }
        }
    }

  private:
    static int Word(int i) { return i >> 6; }
    static std::uint64_t Bit(int i) { return std::uint64_t{1} << (i & 63); }
    std::array<std::uint64_t, kWords> _w{};
};

// One tile of the model: its rectangle in the board plane and its layer (smaller is nearer).
struct ModelTile {
    Platform::Vector2 min;
    Platform::Vector2 max;
    int deep = 0;
};

class PuzzleModel {
  public:
    // Tiles beyond TileSet::kCapacity are dropped; ValidateTemplate refuses such templates.
    PuzzleModel(std::vector<ModelTile> tiles, int maxStackCount);
    static PuzzleModel FromTemplate(const LevelTemplate& level);

    int TileCount() const { return static_cast<int>(_tiles.size()); }
    int MaxStackCount() const { return _maxStackCount; }
    const ModelTile& Tile(int i) const { return _tiles[static_cast<std::size_t>(i)]; }
    // Tiles of nearer layers whose rectangles strictly overlap tile i.
    const TileSet& CoveredBy(int i) const { return _coveredBy[static_cast<std::size_t>(i)]; }
    // Tiles of farther layers that tile i overlaps.
    const TileSet& Covers(int i) const { return _covers[static_cast<std::size_t>(i)]; }
    TileSet AllTiles() const;

    bool IsFree(int i, const TileSet& board) const {
        return board.Test(i) && !CoveredBy(i).Intersects(board);
    }
    TileSet FreeTiles(const TileSet& board) const;

  private:
    std::vector<ModelTile> _tiles;
    std::vector<TileSet> _coveredBy;
    std::vector<TileSet> _covers;
    int _maxStackCount;
};

enum class PlayStatus { Playing, Won, Lost };

// A position: the tiles still on the board and the tray's icons in slot order.
struct PlayState {
    TileSet board;
    std::vector<int> tray;

    static PlayState Start(const PuzzleModel& model);
};

PlayStatus StatusOf(const PuzzleModel& model, const PlayState& state);

enum class PickOutcome { NotFree, TrayFull, Added, Cleared };

// Plays one pick: a free tile goes into the tray right after the last tile of its icon (or at the
// end), and three of one icon clear at once. Refused picks change nothing.
PickOutcome Pick(const PuzzleModel& model, const std::vector<int>& icons, PlayState& state, int tile);

enum class SolveOutcome { Winnable, Unwinnable, Unknown };

const char* ToString(SolveOutcome outcome);

struct SolveResult {
    SolveOutcome outcome = SolveOutcome::Unknown;
    std::vector<int> pickOrder;  // a winning order of tile indices when Winnable
    std::uint64_t nodes = 0;     // positions expanded
};

struct SolveOptions {
    std::uint64_t budgetNodes = 5'000'000;
    // Upper bound on remembered dead positions (each costs 32 bytes plus slack); beyond it the
    // search goes on without remembering more, which costs time but not correctness.
    std::uint64_t maxMemoEntries = std::uint64_t{1} << 21;
};

// icons[i] is tile i's icon (non-negative). Searches every pick order from the given position.
SolveResult Solve(const PuzzleModel& model, const std::vector<int>& icons, const PlayState& from,
                  const SolveOptions& options);
SolveResult Solve(const PuzzleModel& model, const std::vector<int>& icons, std::uint64_t budgetNodes);

}  // namespace Puzzle
