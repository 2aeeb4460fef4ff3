#include "puzzle/solver.h"

#include <algorithm>
#include <unordered_map>

#include "puzzle/level_template.h"

namespace Puzzle {

PuzzleModel::PuzzleModel(std::vector<ModelTile> tiles, int maxStackCount)
    : _tiles(std::move(tiles)), _maxStackCount(maxStackCount) {
    if (_tiles.size() > static_cast<std::size_t>(TileSet::kCapacity)) _tiles.resize(TileSet::kCapacity);
    const int n = TileCount();
    _coveredBy.assign(_tiles.size(), TileSet{});
    _covers.assign(_tiles.size(), TileSet{});
    for (int i = 0; i < n; ++i) {
        const ModelTile& a = Tile(i);
        for (int j = 0; j < n; ++j) {
            const ModelTile& b = Tile(j);
            if (b.deep >= a.deep) continue;
            const bool overlap =
                a.min.x < b.max.x && a.max.x > b.min.x && a.min.y < b.max.y && a.max.y > b.min.y;
            if (!overlap) continue;
            _coveredBy[static_cast<std::size_t>(i)].Set(j);
            _covers[static_cast<std::size_t>(j)].Set(i);
        }
    }
}

PuzzleModel PuzzleModel::FromTemplate(const LevelTemplate& level) {
    std::vector<ModelTile> tiles;
    tiles.reserve(level.tiles.size());
    for (const TemplateTile& t : level.tiles) tiles.push_back({t.Min(), t.Max(), t.GetDeep()});
    return PuzzleModel(std::move(tiles), level.maxStackCount);
}

TileSet PuzzleModel::AllTiles() const {
    TileSet all;
    for (int i = 0; i < TileCount(); ++i) all.Set(i);
    return all;
}

TileSet PuzzleModel::FreeTiles(const TileSet& board) const {
    TileSet free;
    board.ForEach([&](int i) {
        if (!CoveredBy(i).Intersects(board)) free.Set(i);
    });
    return free;
}

PlayState PlayState::Start(const PuzzleModel& model) {
    return {model.AllTiles(), {}};
}

PlayStatus StatusOf(const PuzzleModel& model, const PlayState& state) {
    if (state.board.Empty()) return PlayStatus::Won;
    if (static_cast<int>(state.tray.size()) >= model.MaxStackCount()) return PlayStatus::Lost;
    return PlayStatus::Playing;
}

PickOutcome Pick(const PuzzleModel& model, const std::vector<int>& icons, PlayState& state, int tile) {
    if (tile < 0 || tile >= model.TileCount() || !model.IsFree(tile, state.board))
        return PickOutcome::NotFree;
    if (static_cast<int>(state.tray.size()) >= model.MaxStackCount()) return PickOutcome::TrayFull;
    const int icon = icons[static_cast<std::size_t>(tile)];
    state.board.Reset(tile);
    auto& tray = state.tray;
    const auto last = std::find(tray.rbegin(), tray.rend(), icon);
    tray.insert(last == tray.rend() ? tray.end() : last.base(), icon);

    // Every tile has come to rest, so clear triples the way the tray does: the icon that occurs
    // leftmost among those with three tiles goes first, its three leftmost tiles.
    bool cleared = false;
    for (bool again = true; again;) {
        again = false;
        for (const int candidate : tray) {
            if (std::count(tray.begin(), tray.end(), candidate) < 3) continue;
            int removed = 0;
            std::erase_if(tray, [&](int v) { return v == candidate && removed++ < 3; });
            cleared = again = true;
            break;
        }
    }
    return cleared ? PickOutcome::Cleared : PickOutcome::Added;
}

const char* ToString(SolveOutcome outcome) {
    switch (outcome) {
        case SolveOutcome::Winnable:
            return "winnable";
        case SolveOutcome::Unwinnable:
            return "unwinnable";
        case SolveOutcome::Unknown:
            return "unknown";
    }
    return "unknown";
}

namespace {

// Open-addressing set of board positions already proven lost. The empty board marks a free slot:
// it is a won position and never stored.
class DeadPositions {
  public:
    explicit DeadPositions(std::uint64_t maxEntries) : _maxEntries(maxEntries) { _slots.resize(1u << 12); }

    bool Contains(const TileSet& key) const {
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t i = key.Hash() & mask;; i = (i + 1) & mask) {
            if (_slots[i] == key) return true;
            if (_slots[i].Empty()) return false;
        }
    }

    void Insert(const TileSet& key) {
        if (_size >= _maxEntries) return;
        if ((_size + 1) * 4 > _slots.size() * 3) Grow();
        Place(_slots, key);
        ++_size;
    }

  private:
    static void Place(std::vector<TileSet>& slots, const TileSet& key) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = key.Hash() & mask;
        while (!slots[i].Empty()) i = (i + 1) & mask;
        slots[i] = key;
    }
    void Grow() {
        std::vector<TileSet> bigger(_slots.size() * 2);
        for (const TileSet& k : _slots)
            if (!k.Empty()) Place(bigger, k);
        _slots.swap(bigger);
    }

    std::vector<TileSet> _slots;
    std::uint64_t _size = 0;
    std::uint64_t _maxEntries;
};

// Order of picks by tray count (0 or 1) and free tiles of the icon (1 ... 3, itself included).
constexpr int kGroupOf[2][4] = {{0, 5, 3, 2}, {0, 4, 1, 1}};

struct Move {
    int tile;
    int key;  // smaller is tried first
    TileSet under;
};

class Search {
  public:
    Search(const PuzzleModel& model, const std::vector<int>& icons, const PlayState& from,
           const SolveOptions& options)
        : _model(model), _dead(options.maxMemoEntries), _budget(options.budgetNodes) {
        // (the budget is spent over several attempts, see Run)
        // Icons become dense indices so the counters are small arrays.
        std::unordered_map<int, int> dense;
        const auto denseOf = [&](int icon) {
            const auto [it, added] = dense.emplace(icon, static_cast<int>(dense.size()));
            return it->second;
        };
        _icon.resize(static_cast<std::size_t>(model.TileCount()));
        for (int i = 0; i < model.TileCount(); ++i)
            _icon[static_cast<std::size_t>(i)] = denseOf(icons[static_cast<std::size_t>(i)]);
        std::vector<int> trayDense;
        for (int icon : from.tray) trayDense.push_back(denseOf(icon));
        _trayCount.assign(dense.size(), 0);
        _boardCount.assign(dense.size(), 0);
        _freeOfIcon.assign(dense.size(), 0);
        for (int icon : trayDense) ++_trayCount[static_cast<std::size_t>(icon)];
        for (auto& c : _trayCount) c %= 3;
        for (int c : _trayCount) _trayTotal += c;
        _board = from.board;
        _board.ForEach(
            [&](int t) { ++_boardCount[static_cast<std::size_t>(_icon[static_cast<std::size_t>(t)])]; });
        _free = model.FreeTiles(_board);
        _remaining = _board.Count();
        _initialTrayTooFull = static_cast<int>(from.tray.size()) >= model.MaxStackCount() && _remaining > 0;
        _moveBuffer.reserve(static_cast<std::size_t>(TileSet::kCapacity) * 8);
    }

    // A depth-first search can sink its whole budget below one early mistake. So the budget is
    // spent in attempts of doubling size, each trying equally promising picks in a different
    // order; positions proven lost are shared between attempts. An attempt that finishes within
    // its share has searched everything, so its answer stands.
    SolveResult Run() {
        SolveResult result;
        if (_initialTrayTooFull) {
            result.outcome = SolveOutcome::Unwinnable;
            return result;
        }
        std::uint64_t share = 4096;
        for (int attempt = 0;; ++attempt) {
            _jitter = attempt == 0 ? 0 : (attempt % 2 == 1 ? 16 : 4096);
            _rng = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(attempt + 1);
            const std::uint64_t left = _budget - _nodes;
            _limit = _nodes + (left <= share * 2 ? left : share);
            _aborted = false;
            const bool won = Dfs();
            if (won) {
                result.outcome = SolveOutcome::Winnable;
                result.pickOrder.assign(_path.rbegin(), _path.rend());
                break;
            }
            if (!_aborted) {
                result.outcome = SolveOutcome::Unwinnable;
                break;
            }
            if (_nodes >= _budget) {
                result.outcome = SolveOutcome::Unknown;
                break;
            }
            share *= 2;
        }
        result.nodes = _nodes;
        return result;
    }

  private:
    std::uint64_t NextRandom() {
        _rng ^= _rng << 13;
        _rng ^= _rng >> 7;
        _rng ^= _rng << 17;
        return _rng;
    }

    int IconOf(int tile) const { return _icon[static_cast<std::size_t>(tile)]; }

    // Fills moves in the order to try them; returns how many.
    int Generate(Move* moves) {
        // The last triple of an icon whose remaining tiles are all free (one with its pair waiting
        // in the tray, two with one waiting, three fresh): taking them now keeps that icon out of
        // the tray for good, where any other order holds one or two of it for a while, and frees
        // at least as much. Safe as long as the tray does not fill on the way.
        _free.ForEach([&](int t) { ++_freeOfIcon[static_cast<std::size_t>(IconOf(t))]; });
        int forced = -1;
        _free.ForEach([&](int t) {
            if (forced >= 0) return;
            const auto c = static_cast<std::size_t>(IconOf(t));
            const int left = _boardCount[c];
            if (left + _trayCount[c] == 3 && _freeOfIcon[c] == left &&
                _trayTotal + left - 1 < _model.MaxStackCount())
                forced = t;
        });
        int n = 0;
        if (forced >= 0) {
            moves[n++] = {forced, 0, {}};
        } else {
            const int max = _model.MaxStackCount();
            _free.ForEach([&](int t) {
                const auto c = static_cast<std::size_t>(IconOf(t));
                const bool completes = _trayCount[c] == 2;
                if (_trayTotal + (completes ? -2 : 1) >= max) return;  // the tray would be full
                const TileSet under = _model.Covers(t) & _board;
                // Two free tiles of one icon lying on exactly the same remaining tiles lead to mirror
                // positions; try one of them.
                for (int k = 0; k < n; ++k)
                    if (IconOf(moves[k].tile) == IconOf(t) && moves[k].under == under) return;
                int freed = 0;
                under.ForEach([&](int j) {
                    TileSet rest = _model.CoveredBy(j) & _board;
                    rest.Reset(t);
                    if (rest.Empty()) ++freed;
                });
                // Picks that finish a triple soonest come first: one that completes it, one whose
                // partner is free too, a fresh icon with three free, and so on.
                const int inTray = _trayCount[c];
                const int freeSame = std::min(_freeOfIcon[c], 3);
                const int group = completes ? 0 : kGroupOf[inTray][freeSame];
                const int noise =
                    _jitter == 0 ? 0 : static_cast<int>(NextRandom() % static_cast<std::uint64_t>(_jitter));
                moves[n++] = {t, group * (1 << 16) + (255 - freed) * 16 + noise, under};
            });
            std::sort(moves, moves + n, [](const Move& a, const Move& b) { return a.key < b.key; });
        }
        _free.ForEach([&](int t) { _freeOfIcon[static_cast<std::size_t>(IconOf(t))] = 0; });
        return n;
    }

    bool Dfs() {
        if (_remaining == 0) return true;
        // A position already proven lost costs nothing of the budget: only real expansions count.
        if (_dead.Contains(_board)) return false;
        if (_nodes >= _limit) {
            _aborted = true;
            return false;
        }
        ++_nodes;

        // Each depth takes its moves from one shared buffer, so deep searches stay off the stack.
        const std::size_t base = _moveBuffer.size();
        _moveBuffer.resize(base + static_cast<std::size_t>(_free.Count()));
        const int n = Generate(_moveBuffer.data() + base);
        const auto moveAt = [&](int k) -> const Move& {
            return _moveBuffer[base + static_cast<std::size_t>(k)];
        };
        for (int k = 0; k < n; ++k) {
            const int t = moveAt(k).tile;
            const auto c = static_cast<std::size_t>(IconOf(t));
            const TileSet savedFree = _free;
            const std::uint8_t savedTray = _trayCount[c];
            const int savedTotal = _trayTotal;

            _board.Reset(t);
            --_boardCount[c];
            --_remaining;
            if (savedTray == 2) {
                _trayCount[c] = 0;
                _trayTotal -= 2;
            } else {
                ++_trayCount[c];
                ++_trayTotal;
            }
            _free.Reset(t);
            (_model.Covers(t) & _board).ForEach([&](int j) {
                if (!_model.CoveredBy(j).Intersects(_board)) _free.Set(j);
            });

            const bool won = Dfs();

            _board.Set(t);
            ++_boardCount[c];
            ++_remaining;
            _trayCount[c] = savedTray;
            _trayTotal = savedTotal;
            _free = savedFree;
            if (won) {
                _path.push_back(t);
                _moveBuffer.resize(base);
                return true;
            }
            if (_aborted) {
                _moveBuffer.resize(base);
                return false;
            }
        }
        _moveBuffer.resize(base);
        _dead.Insert(_board);
        return false;
    }

    const PuzzleModel& _model;
    std::vector<int> _icon;
    std::vector<std::uint8_t> _trayCount;
    std::vector<int> _boardCount;
    std::vector<int> _freeOfIcon;
    int _trayTotal = 0;
    int _remaining = 0;
    bool _initialTrayTooFull = false;
    TileSet _board;
    TileSet _free;
    DeadPositions _dead;
    std::uint64_t _budget;
    std::uint64_t _limit = 0;
    std::uint64_t _nodes = 0;
    int _jitter = 0;
    std::uint64_t _rng = 1;
    bool _aborted = false;
    std::vector<int> _path;  // winning picks, last first
    std::vector<Move> _moveBuffer;
};

}  // namespace

SolveResult Solve(const PuzzleModel& model, const std::vector<int>& icons, const PlayState& from,
                  const SolveOptions& options) {
    if (icons.size() < static_cast<std::size_t>(model.TileCount())) return {};
    return Search(model, icons, from, options).Run();
}

SolveResult Solve(const PuzzleModel& model, const std::vector<int>& icons, std::uint64_t budgetNodes) {
    SolveOptions options;
    options.budgetNodes = budgetNodes;
    return Solve(model, icons, PlayState::Start(model), options);
}

}  // namespace Puzzle
