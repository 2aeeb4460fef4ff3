/*
 * Chooses the next tile for automatic play, with bots that range from random picks to
 * solver-planned wins. PlayOut turns the model position into a BotState, asks the bot for a tile
 * id and applies the pick until the game ends or a pick is refused. The random and greedy bots
 * work on that view directly. The strong and skill bots rebuild it as a small model of their own,
 * search ahead by copying play states, and translate the chosen index back to the caller's id.
 */
#include "puzzle/bots.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

namespace Puzzle {

// icons is indexed by model tile, so it needs an entry for each one. Only remaining tiles enter
// the view, so position and id part ways: with tiles 0 and 2 left, id 2 sits at position 1.
BotState MakeBotState(const PuzzleModel& model, const std::vector<int>& icons, const PlayState& state) {
    BotState view;
    view.maxStackCount = model.MaxStackCount();
    view.tray = state.tray;
    state.board.ForEach([&](int i) {
        const ModelTile& t = model.Tile(i);
        view.board.push_back(
            {i, icons[static_cast<std::size_t>(i)], t.min, t.max, t.deep, model.IsFree(i, state.board)});
    });
    return view;
}

int RandomBot::ChooseTile(const BotState& state) {
    if (static_cast<int>(state.tray.size()) >= state.maxStackCount) return -1;
    std::vector<int> free;
    for (const BotTile& t : state.board)
        if (t.free) free.push_back(t.id);
    // Has to return before the distribution is built: with no free tile, size() - 1 would wrap
    // round to a huge upper bound.
    if (free.empty()) return -1;
    std::uniform_int_distribution<std::size_t> pick(0, free.size() - 1);
    return free[pick(_engine)];
}

namespace {

constexpr double kWin = 1e9;
constexpr double kLoss = -1e9;

// A bot position rebuilt as a model; model tile k is state.board[k].
struct LocalGame {
    // Holds only the tiles still on the board, renumbered from 0. Indices from this model have to
    // go back through state.board[k].id before they leave the bot.
    PuzzleModel model;
    std::vector<int> icons;
    PlayState start;

    explicit LocalGame(const BotState& state) : model(ToModelTiles(state), state.maxStackCount) {
        for (const BotTile& t : state.board) icons.push_back(t.icon);
        start.board = model.AllTiles();
        start.tray = state.tray;
    }

    static std::vector<ModelTile> ToModelTiles(const BotState& state) {
        std::vector<ModelTile> tiles;
        for (const BotTile& t : state.board) tiles.push_back({t.min, t.max, t.deep});
        return tiles;
    }
};

int CountInTray(const std::vector<int>& tray, int icon) {
    return static_cast<int>(std::count(tray.begin(), tray.end(), icon));
}

// Higher is better for the player: a short tray, waiting icons that the free tiles can finish,
// and many free tiles to choose from.
double Evaluate(const LocalGame& g, const PlayState& s) {
    switch (StatusOf(g.model, s)) {
        case PlayStatus::Won:
            return kWin;
        case PlayStatus::Lost:
            return kLoss;
        case PlayStatus::Playing:
            break;
    }
    const TileSet free = g.model.FreeTiles(s.board);
    // With seven slots, a tray of two equal icons, six free tiles and a third copy among them
    // scores -80 + 12 + 15 = -53. Without that free copy the last term is -10 and the score -78.
    double score = -40.0 * static_cast<double>(s.tray.size()) + 2.0 * free.Count();
    // One slot is left here, so the next pick loses unless it completes a triple.
    if (static_cast<int>(s.tray.size()) == g.model.MaxStackCount() - 1) score -= 100;
    for (std::size_t k = 0; k < s.tray.size(); ++k) {
        if (k > 0 && s.tray[k] == s.tray[k - 1]) continue;  // once per icon; equal icons sit together
        const int icon = s.tray[k];
        const int need = 3 - CountInTray(s.tray, icon);
        int available = 0;
        free.ForEach([&](int t) { available += g.icons[static_cast<std::size_t>(t)] == icon ? 1 : 0; });
        score += available >= need ? 15.0 : -10.0 * (need - available);
    }
    return score;
}

// Free tiles worth trying: mirror tiles (same icon, lying on the same remaining tiles) once.
std::vector<int> Candidates(const LocalGame& g, const PlayState& s) {
    // Two free tiles count as mirrors when their icons match and they lie on the same remaining
    // tiles, because picking either leads to an equivalent position. Skipping the second one trims
    // the search at each level.
    std::vector<int> out;
    std::vector<TileSet> unders;
    g.model.FreeTiles(s.board).ForEach([&](int t) {
        const TileSet under = g.model.Covers(t) & s.board;
        for (std::size_t k = 0; k < out.size(); ++k)
            if (g.icons[static_cast<std::size_t>(out[k])] == g.icons[static_cast<std::size_t>(t)] &&
                unders[k] == under)
                return;
        out.push_back(t);
        unders.push_back(under);
    });
    return out;
}

// There is no opponent, so the value of a position is the best of its successors. depth counts the
// further picks; won and lost positions end the search early, and their exact constants are passed
// up unchanged, which keeps the == tests reliable.
double LookAhead(const LocalGame& g, const PlayState& s, int depth) {
    const double here = Evaluate(g, s);
    if (depth == 0 || here == kWin || here == kLoss) return here;
    double best = kLoss;
    for (const int t : Candidates(g, s)) {
        PlayState next = s;
        Pick(g.model, g.icons, next, t);
        best = std::max(best, LookAhead(g, next, depth - 1));
        if (best == kWin) break;
    }
    return best;
}

std::vector<int> SortedIds(const BotState& state) {
    std::vector<int> ids;
    for (const BotTile& t : state.board) ids.push_back(t.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

int StrongBot::ChooseTile(const BotState& state) {
    if (state.board.empty() || static_cast<int>(state.tray.size()) >= state.maxStackCount) return -1;
    std::vector<int> ids = SortedIds(state);

    // Hands out the next planned id and records the board expected at the following call. It uses
    // up ids, so the caller must return straight away.
    const auto follow = [&]() {
        const int next = _plan.front();
        _plan.erase(_plan.begin());
        ids.erase(std::find(ids.begin(), ids.end(), next));
        _planBoard = std::move(ids);
        return next;
    };
    // The plan holds only while the board is exactly the one it predicted; any other change to the
    // tiles, such as a shuffle of ids or a new level, drops it.
    if (!_plan.empty() && ids == _planBoard) return follow();
    _plan.clear();

    const LocalGame game(state);
    const int remaining = static_cast<int>(state.board.size());
    // A failed solve is costly to repeat on nearly the same board. After failing at 60 tiles the
    // solver waits until 50 or fewer remain, or until the board has more than 60, which means
    // tiles came back or another level began.
    const bool retrySolver = _boardSizeAtLastFailedSolve < 0 || remaining > _boardSizeAtLastFailedSolve ||
                             remaining <= _boardSizeAtLastFailedSolve - 10;
    if (_budget > 0 && retrySolver) {
        SolveOptions options;
        options.budgetNodes = _budget;
        options.maxMemoEntries = std::max<std::uint64_t>(_budget, 1024);
        const SolveResult solved = Solve(game.model, game.icons, game.start, options);
        if (solved.outcome == SolveOutcome::Winnable && !solved.pickOrder.empty()) {
            _boardSizeAtLastFailedSolve = -1;
            // The solver answers in local indices; the plan stores the caller's ids, which stay
            // valid as the board shrinks.
            for (const int t : solved.pickOrder) _plan.push_back(state.board[static_cast<std::size_t>(t)].id);
            _planBoard = ids;
            return follow();
        }
        _boardSizeAtLastFailedSolve = remaining;
    }

    int bestTile = -1;
    // Starting below kLoss means that a pick is still made when each candidate loses; -1 is
    // returned only when there are no candidates.
    double best = -std::numeric_limits<double>::infinity();
    for (const int t : Candidates(game, game.start)) {
        PlayState next = game.start;
        Pick(game.model, game.icons, next, t);
        // Equal futures are told apart by the position right after the pick: sooner is better.
        const double value = LookAhead(game, next, std::max(0, _depth - 1)) + 1e-3 * Evaluate(game, next);
        if (value > best) {
            best = value;
            bestTile = t;
        }
    }
    return bestTile < 0 ? -1 : state.board[static_cast<std::size_t>(bestTile)].id;
}

namespace {

// The free tiles a bot may pick: all of them, less those that would fill the tray when another
// does not.
std::vector<const BotTile*> SafeFreeTiles(const BotState& state) {
    // The pointers refer into state.board, so they are valid only as long as the caller's state.
    std::vector<const BotTile*> free, safe;
    for (const BotTile& t : state.board) {
        if (!t.free) continue;
        free.push_back(&t);
        const bool completes = CountInTray(state.tray, t.icon) == 2;
        // With six of seven slots taken, 6 + 1 < 7 fails, so only a tile whose icon already waits
        // twice is safe. If none is, all the free tiles are returned and the bot still moves.
        if (completes || static_cast<int>(state.tray.size()) + 1 < state.maxStackCount) safe.push_back(&t);
    }
    return safe.empty() ? free : safe;
}

}  // namespace

int GreedyBot::ChooseTile(const BotState& state) {
    if (static_cast<int>(state.tray.size()) >= state.maxStackCount) return -1;
    const std::vector<const BotTile*> options = SafeFreeTiles(state);
    if (options.empty()) return -1;
    std::vector<int> freeOfIcon;
    for (const BotTile& t : state.board) {
        if (!t.free) continue;
        // Icons serve as indices here, so they must not be negative; the table grows to the
        // largest free icon.
        if (t.icon >= static_cast<int>(freeOfIcon.size()))
            freeOfIcon.resize(static_cast<std::size_t>(t.icon) + 1);
        ++freeOfIcon[static_cast<std::size_t>(t.icon)];
    }
    int bestScore = -1;
    std::vector<int> best;
    for (const BotTile* t : options) {
        const int inTray = CountInTray(state.tray, t->icon);
        const int copies = std::min(freeOfIcon[static_cast<std::size_t>(t->icon)], 3);
        // The bands cannot overlap: finishing a triple gives 1000, joining one waiting icon at
        // most 503, and a fresh icon at most 3. Capping copies at three makes three and six free
        // copies a tie.
        const int score = inTray == 2 ? 1000 : inTray == 1 ? 500 + copies : copies;
        if (score > bestScore) {
            bestScore = score;
            best.clear();
        }
        if (score == bestScore) best.push_back(t->id);
    }
    std::uniform_int_distribution<std::size_t> pick(0, best.size() - 1);
    return best[pick(_engine)];
}

// The two engines are seeded differently, so the think-or-glance rolls and the greedy tie-breaks
// come from separate streams, and a glance does not use up a roll.
SkillBot::SkillBot(double skill, std::uint64_t seed)
    : _skill(std::clamp(skill, 0.0, 1.0)), _engine(seed), _glance(seed ^ 0x5DEECE66Dull) {}

int SkillBot::LookAheadDepth() const {
    return _skill >= 0.9 ? 3 : 2;
}

double SkillBot::MistakeRate() const {
    return 1.0 - _skill;
}

int SkillBot::ChooseTile(const BotState& state) {
    if (state.board.empty() || static_cast<int>(state.tray.size()) >= state.maxStackCount) return -1;
    // One draw per pick whatever the outcome, so the mistakes of a seed do not shift with the board.
    const double roll = std::uniform_real_distribution<double>(0.0, 1.0)(_engine);
    // The roll lies in [0, 1). At skill 0.7 rolls below about 0.3 become glances; at skill 1 the
    // rate is 0 and no roll is below it.
    if (roll < MistakeRate()) return _glance.ChooseTile(state);
    const LocalGame game(state);
    int bestTile = -1;
    double best = -std::numeric_limits<double>::infinity();
    for (const int t : Candidates(game, game.start)) {
        PlayState next = game.start;
        Pick(game.model, game.icons, next, t);
        // The candidate itself is the first pick of the depth, hence the - 1: depth 2 means this
        // pick and one more. The small second term only separates equal futures.
        const double value = LookAhead(game, next, LookAheadDepth() - 1) + 1e-3 * Evaluate(game, next);
        if (value > best) {
            best = value;
            bestTile = t;
        }
    }
    return bestTile < 0 ? -1 : state.board[static_cast<std::size_t>(bestTile)].id;
}

std::unique_ptr<IBot> MakeBotByName(const std::string& name, std::uint64_t seed) {
    if (name == "strong") return std::make_unique<StrongBot>();
    if (name == "random") return std::make_unique<RandomBot>(seed);
    if (name == "greedy") return std::make_unique<GreedyBot>(seed);
    constexpr std::string_view kSkill = "skill:";
    if (name.starts_with(kSkill)) {
        const std::string value = name.substr(kSkill.size());
        double skill = -1;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), skill);
        // The whole remainder has to be a number, so "skill:" and "skill:0.5x" both fall through
        // to null; NaN fails the range comparisons.
        if (ec == std::errc{} && end == value.data() + value.size() && skill >= 0.0 && skill <= 1.0)
            return std::make_unique<SkillBot>(skill, seed);
    }
    return nullptr;
}

BotRun PlayOut(const PuzzleModel& model, const std::vector<int>& icons, IBot& bot) {
    BotRun run;
    PlayState state = PlayState::Start(model);
    while (StatusOf(model, state) == PlayStatus::Playing) {
        const int tile = bot.ChooseTile(MakeBotState(model, icons, state));
        const PickOutcome outcome = Pick(model, icons, state, tile);
        // A refused pick leaves nothing to move the game on, so the run stops here and counts as
        // not won.
        if (outcome == PickOutcome::NotFree || outcome == PickOutcome::TrayFull) break;
        ++run.picks;
        // Counted after the pick has been applied, so a tile that completes a triple is judged by
        // the tray it leaves.
        run.crowdedPicks += state.tray.size() >= 5 ? 1 : 0;
    }
    run.won = StatusOf(model, state) == PlayStatus::Won;
    return run;
}

}  // namespace Puzzle
