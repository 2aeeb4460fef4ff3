/*
 * Turns key presses into taps on tiles and buttons, with a ring marking the current tile. Each
 * update checks that nothing else owns the keys and that the level is playable, then Settle
 * rebuilds the list of free tiles and makes sure the current one is among them. An arrow moves it
 * through NearestInDirection; a pick taps it and settles again. Three values carry over between
 * updates: _current is the tile, _lastScreen the point to search from once that tile is gone, and
 * _engaged tells whether a key has been used yet.
 */
#include "puzzle/keyboard_play.h"

#include <cmath>

#include "platform/ads_service.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/world.h"

namespace GameComponents {

using Platform::Input;
using Platform::Key;
using Platform::Vector2;

namespace {

Vector2 Axis(KeyDirection d) {
    switch (d) {
        case KeyDirection::Left:
            return {-1, 0};
        case KeyDirection::Right:
            return {1, 0};
        case KeyDirection::Up:
            return {0, 1};
        case KeyDirection::Down:
            return {0, -1};
    }
    return {};
}

// Scores within this many pixels count as equal, so rounding never decides a tie.
constexpr float kTie = 0.01f;

}  // namespace

// Splits each offset into a part along the axis (dot product) and a part across it (cross
// product), and keeps the lowest score. Going right from (0, 0), a target at (100, 0) scores 100
// and one at (60, 30) scores 60 + 2 x 30 = 120, so the straight one wins although the other is
// closer.
std::optional<std::size_t> NearestInDirection(Vector2 from, KeyDirection direction,
                                              const std::vector<KeyboardTarget>& targets, float minAhead) {
    const Vector2 axis = Axis(direction);
    std::optional<std::size_t> best;
    float bestScore = 0, bestSide = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Vector2 d = targets[i].screen - from;
        const float ahead = d.x * axis.x + d.y * axis.y;
        const float side = std::abs(d.x * axis.y - d.y * axis.x);
        // The starting tile is itself in the list with ahead = 0, so a minAhead of zero or more is
        // what keeps it from being chosen.
        if (ahead <= minAhead || side > 2 * ahead) continue;
        const float score = ahead + 2 * side;
        bool better = !best || score < bestScore - kTie;
        if (best && !better && std::abs(score - bestScore) <= kTie) {
            if (side < bestSide - kTie)
                better = true;
            else if (std::abs(side - bestSide) <= kTie)
                better = targets[i].deep < targets[*best].deep;
        }
        if (better) {
            best = i;
            bestScore = score;
            bestSide = side;
        }
    }
    return best;
}

// An empty list gives nothing; otherwise there is always a result, which Settle relies on when it
// dereferences the index.
std::optional<std::size_t> NearestTo(Vector2 point, const std::vector<KeyboardTarget>& targets) {
    std::optional<std::size_t> best;
    float bestDistance = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const float distance = (targets[i].screen - point).Magnitude();
        const bool better =
            !best || distance < bestDistance - kTie ||
            (std::abs(distance - bestDistance) <= kTie && targets[i].deep < targets[*best].deep);
        if (better) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Without a board or a camera the list is empty, which callers treat like a board with no free
// tile: the ring is hidden. The cells are plain pointers, so the list is rebuilt for each use
// instead of being kept.
std::vector<KeyboardPlay::Candidate> KeyboardPlay::FreeTiles(ILevelView& level) const {
    std::vector<Candidate> out;
    IBoardView* board = level.BoardView();
    Platform::Camera* cam = CameraOf(level);
    if (!board || !cam) return out;
    for (const auto& ref : board->ActiveCells()) {
        ICellView* cell = ref.Get();
        if (!cell || !cell->ActiveClick() || !cell->Transform() || !cell->Transform()->ActiveInHierarchy() ||
            !board->IsTopCell(*cell))
            continue;
        out.push_back({cell, {cam->WorldToScreenPoint(cell->Transform()->Position()).XY(), cell->GetDeep()}});
    }
    return out;
}

bool KeyboardPlay::KeysBlocked() const {
    // A full-screen advertisement stands above everything, popups included.
    if (Platform::Ads::AdsService::Installed() && Platform::Ads::AdsService::Get().Showing()) return true;
    const Ui::PopupEvent* event = popupEvent.Get();
    const Ui::PopupManager* manager = event ? event->PopupManager() : nullptr;
    return manager && manager->TakesKeys();
}

// Switches the object only when its state differs, since Update asks for the same state again and
// again.
void KeyboardPlay::ShowHighlight(bool on) {
    Platform::SpriteRenderer* ring = highlight.Get();
    if (ring && ring->gameObject() && ring->gameObject()->ActiveSelf() != on)
        ring->gameObject()->SetActive(on);
}

ICellView* KeyboardPlay::Highlighted() const {
    return HighlightShown() ? _current.Get() : nullptr;
}

bool KeyboardPlay::HighlightShown() const {
    const Platform::SpriteRenderer* ring = highlight.Get();
    return ring && ring->gameObject() && ring->gameObject()->ActiveSelf() && _current.Get();
}

void KeyboardPlay::OnEnable() {
    if (Platform::World::HasCurrent())
        _follow = Platform::World::Current().OnAnimate.SubscribeScoped(this, [this] { FollowTile(); });
}

// Dropping the subscription stops FollowTile from being called for a disabled component; OnEnable
// subscribes anew.
void KeyboardPlay::OnDisable() {
    _follow.Reset();
    ShowHighlight(false);
}

Platform::Camera* KeyboardPlay::CameraOf(ILevelView& level) {
    return level.CameraView() ? level.CameraView() : Platform::Camera::Main();
}

// Fills free and targets in step, so one index serves both. A current tile that is still free
// stays untouched.
std::optional<std::size_t> KeyboardPlay::Settle(ILevelView& level, std::vector<Candidate>& free,
                                                std::vector<KeyboardTarget>& targets) {
    free = FreeTiles(level);
    targets.clear();
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < free.size(); ++i) {
        targets.push_back(free[i].target);
        if (free[i].cell == _current.Get()) at = i;
    }
    // With no free tile, _current and _lastScreen keep their values, so the search resumes from
    // the old place once tiles are free again.
    if (at || free.empty()) return at;
    // The highlighted tile left the board or was covered again (an undo): its nearest free
    // neighbour takes over, or, on a fresh board, the tile nearest the board's middle.
    Vector2 from = _lastScreen.value_or(Vector2{});
    if (!_lastScreen) {
        IBoardView* board = level.BoardView();
        if (Platform::Camera* cam = CameraOf(level); board && cam) {
            const auto [min, max] = board->GetBounds();
            from = cam->WorldToScreenPoint((min + max) * 0.5f).XY();
        }
    }
    at = NearestTo(from, targets);
    _current = CellRef(free[*at].cell);
    return at;
}

// Projects the tile's width to pixels, so the threshold follows the camera's zoom: a tile 80
// pixels wide needs more than 8 pixels ahead, while one 5 pixels wide would give 0.5 and is raised
// to 1.
float KeyboardPlay::MinAhead(ILevelView& level, const ICellView& cell) {
    Platform::Camera* cam = CameraOf(level);
    if (!cam || !cell.Transform()) return 1;
    const Platform::Vector3 p = cell.Transform()->Position();
    const float width =
        (cam->WorldToScreenPoint({p.x + cell.Size().x, p.y, p.z}) - cam->WorldToScreenPoint(p))
            .XY()
            .Magnitude();
    return std::max(1.0f, width * kMinAheadTiles);
}

void KeyboardPlay::Update() {
    // Of several arrows pressed in the same frame the last one tested wins, so Left with Down
    // moves down; the booster digits below work the same way.
    std::optional<KeyDirection> arrow;
    if (Input::GetKeyDown(Key::Left)) arrow = KeyDirection::Left;
    if (Input::GetKeyDown(Key::Right)) arrow = KeyDirection::Right;
    if (Input::GetKeyDown(Key::Up)) arrow = KeyDirection::Up;
    if (Input::GetKeyDown(Key::Down)) arrow = KeyDirection::Down;
    const bool pick = Input::GetKeyDown(Key::Enter) || Input::GetKeyDown(Key::Space);
    int booster = -1;
    if (Input::GetKeyDown(Key::Digit1)) booster = 0;
    if (Input::GetKeyDown(Key::Digit2)) booster = 1;
    if (Input::GetKeyDown(Key::Digit3)) booster = 2;

    // A popup or an advertisement owns the keys (the back key keeps its own path).
    ILevelView* level = generator ? generator->LevelViewInstance() : nullptr;
    if (KeysBlocked() || !level || !level->Playable()) {
        ShowHighlight(false);
        return;
    }
    // Comes after the blocked check, so a key pressed under a popup does not count as the first. A
    // booster key counts too, and unlike an arrow or a pick it acts at once.
    const bool firstKey = !_engaged && (arrow || pick || booster >= 0);
    _engaged = _engaged || firstKey;

    if (booster >= 0)
        if (Platform::Button* button = boosterButtons[static_cast<std::size_t>(booster)].Get())
            Input::TapObject(button->gameObject());

    std::vector<Candidate> free;
    std::vector<KeyboardTarget> targets;
    // Runs after the booster's tap, so tiles which that tap has already changed are seen in this
    // update. It also picks a starting tile before any key is used, ready for the first one.
    std::optional<std::size_t> at = Settle(*level, free, targets);
    if (!at || !_engaged) {
        ShowHighlight(false);
        return;
    }
    // The first key only shows where the highlight is: an unseen tile is never picked.
    if (!firstKey && arrow)
        if (auto next =
                NearestInDirection(targets[*at].screen, *arrow, targets, MinAhead(*level, *free[*at].cell))) {
            at = next;
            _current = CellRef(free[*at].cell);
        }
    // Stored before the pick, so if the tapped tile goes, the second Settle searches from where it
    // stood.
    _lastScreen = targets[*at].screen;

    if (!firstKey && pick) {
        // The tap's own path decides whether the tile goes; if it went, the highlight moves to
        // the nearest tile left.
        Input::TapObject(free[*at].cell->Transform());
        // The tap may have removed or uncovered tiles, so the old list and index no longer hold.
        at = Settle(*level, free, targets);
        if (!at) {
            ShowHighlight(false);
            return;
        }
    }

    // The ring must be active first, because FollowTile returns early while its object is hidden.
    ShowHighlight(true);
    FollowTile();
}

void KeyboardPlay::FollowTile() {
    // Also after the frame's tasks and animations, so a tile sliding back after an undo never
    // leaves the ring a frame behind.
    ICellView* cell = _current.Get();
    Platform::SpriteRenderer* ring = highlight.Get();
    if (!ring || !cell || !cell->Transform() || !ring->gameObject()->ActiveSelf()) return;
    const Platform::Vector3 p = cell->Transform()->Position();
    // The small z offset keeps the ring off the tile's own depth.
    ring->gameObject()->SetPosition({p.x, p.y, p.z - 0.05f});
    ring->size = cell->Size() * kHighlightScale;
}

}  // namespace GameComponents
