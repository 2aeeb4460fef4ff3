#pragma once
// Players for autoplay and the level tool. A bot sees the position as a player does: every tile
// still on the board (with its icon, rectangle and layer) and the tray's icons in slot order, and
// names the tile to pick next.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "puzzle/solver.h"

namespace Puzzle {

struct BotTile {
    int id = 0;  // the caller's handle for the tile, returned by ChooseTile
    int icon = 0;
    Platform::Vector2 min;
    Platform::Vector2 max;
    int deep = 0;
    bool free = false;  // not covered by a nearer tile still on the board
};

struct BotState {
    std::vector<BotTile> board;
    std::vector<int> tray;  // icons in slot order
    int maxStackCount = 7;
};

// The view of a model position that a bot gets; ids are the model's tile indices.
BotState MakeBotState(const PuzzleModel& model, const std::vector<int>& icons, const PlayState& state);

class IBot {
  public:
    virtual ~IBot() = default;
    // The id of the tile to pick, or -1 when no tile can be picked.
    virtual int ChooseTile(const BotState& state) = 0;
};

// Picks uniformly among the free tiles.
class RandomBot final : public IBot {
  public:
    explicit RandomBot(std::uint64_t seed) : _engine(seed) {}
    int ChooseTile(const BotState& state) override;

  private:
    std::mt19937_64 _engine;
};

// Plans a win with the solver when it can find one within its budget and follows it; otherwise
// looks a few picks ahead, completing triples, keeping the tray short and freeing tiles.
class StrongBot final : public IBot {
  public:
    explicit StrongBot(std::uint64_t solveBudgetPerMove = 50'000, int lookAheadDepth = 3)
        : _budget(solveBudgetPerMove), _depth(lookAheadDepth) {}
    int ChooseTile(const BotState& state) override;

  private:
    std::uint64_t _budget;
    int _depth;
    std::vector<int> _plan;                // remaining winning picks (ids), first next
    std::vector<int> _planBoard;           // sorted ids expected on the board before _plan.front()
    int _boardSizeAtLastFailedSolve = -1;  // the solver is tried again once this many fewer remain
};

// Plays what a glance shows: a tile that finishes a triple in the tray, else one that joins an
// icon already waiting there, else the icon with the most free copies; never the tile that would
// fill the tray while another will do. Ties are broken by the seeded source. No look-ahead.
class GreedyBot final : public IBot {
  public:
    explicit GreedyBot(std::uint64_t seed) : _engine(seed) {}
    int ChooseTile(const BotState& state) override;

  private:
    std::mt19937_64 _engine;
};

// A casual player of a given skill (0 ... 1). A casual player thinks some picks through and
// taps others at a glance; the skill is the share of picks thought through. A thought-through
// pick looks LookAheadDepth() picks ahead (2, or 3 from skill 0.9) the way StrongBot does when it
// has no plan, but without the solver, so it cannot see a trap deeper than that. The others,
// MistakeRate() = 1 - skill of them, are the move GreedyBot would make: the obvious pair, with
// no thought for what it uncovers. Skill 0 is GreedyBot, skill 1 a careful player who still
// misses deep traps. Everything random comes from the seed, so a seed replays the same game.
class SkillBot final : public IBot {
  public:
    SkillBot(double skill, std::uint64_t seed);
    int ChooseTile(const BotState& state) override;

    double Skill() const { return _skill; }
    int LookAheadDepth() const;
    double MistakeRate() const;

  private:
    double _skill;
    std::mt19937_64 _engine;
    GreedyBot _glance;
};

// "strong", "random", "greedy" or "skill:S" (S from 0 to 1); null for anything else.
std::unique_ptr<IBot> MakeBotByName(const std::string& name, std::uint64_t seed);

struct BotRun {
    bool won = false;
    int picks = 0;
    int crowdedPicks = 0;  // picks after which the tray held five tiles or more
};

// Plays a dealt model to the end with a bot.
BotRun PlayOut(const PuzzleModel& model, const std::vector<int>& icons, IBot& bot);

}  // namespace Puzzle
