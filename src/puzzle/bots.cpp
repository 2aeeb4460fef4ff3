#include "puzzle/bots.h"

#include <algorithm>
#include <limits>

namespace Puzzle {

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
    if (free.empty()) return -1;
    std::uniform_int_distribution<std::size_t> pick(0, free.size() - 1);
    return free[pick(_engine)];
}

namespace {

constexpr double kWin = 1e9;
constexpr double kLoss = -1e9;

// A bot position rebuilt as a model; model tile k is state.board[k].
struct LocalGame {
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
    double score = -40.0 * static_cast<double>(s.tray.size()) + 2.0 * free.Count();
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

    const auto follow = [&]() {
        const int next = _plan.front();
        _plan.erase(_plan.begin());
        ids.erase(std::find(ids.begin(), ids.end(), next));
        _planBoard = std::move(ids);
        return next;
    };
    if (!_plan.empty() && ids == _planBoard) return follow();
    _plan.clear();

    const LocalGame game(state);
    const int remaining = static_cast<int>(state.board.size());
    const bool retrySolver = _boardSizeAtLastFailedSolve < 0 || remaining > _boardSizeAtLastFailedSolve ||
                             remaining <= _boardSizeAtLastFailedSolve - 10;
    if (_budget > 0 && retrySolver) {
        SolveOptions options;
        options.budgetNodes = _budget;
        options.maxMemoEntries = std::max<std::uint64_t>(_budget, 1024);
        const SolveResult solved = Solve(game.model, game.icons, game.start, options);
        if (solved.outcome == SolveOutcome::Winnable && !solved.pickOrder.empty()) {
            _boardSizeAtLastFailedSolve = -1;
            for (const int t : solved.pickOrder) _plan.push_back(state.board[static_cast<std::size_t>(t)].id);
            _planBoard = ids;
            return follow();
        }
        _boardSizeAtLastFailedSolve = remaining;
    }

    int bestTile = -1;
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

BotRun PlayOut(const PuzzleModel& model, const std::vector<int>& icons, IBot& bot) {
    BotRun run;
    PlayState state = PlayState::Start(model);
    while (StatusOf(model, state) == PlayStatus::Playing) {
        const int tile = bot.ChooseTile(MakeBotState(model, icons, state));
        const PickOutcome outcome = Pick(model, icons, state, tile);
        if (outcome == PickOutcome::NotFree || outcome == PickOutcome::TrayFull) break;
        ++run.picks;
    }
    run.won = StatusOf(model, state) == PlayStatus::Won;
    return run;
}

}  // namespace Puzzle
