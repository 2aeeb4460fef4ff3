/*
 * Keeps the row of picked tiles: groups them by icon, slides them to their slots, clears triples,
 * pays gold for cleared tiles and warns when few slots are left. AddCell and RemoveCell change the
 * lists and leave the sliding to the coroutine started on enable, which calls MoveStep and checks
 * for a full tray once movement ends. _stack holds the slot order, _newCells the tiles added since
 * the last step, and _movingCell those still sliding. A change to _stack must be followed by
 * UpdateWarning, which also wakes the coroutine from its idle wait.
 */
#include "puzzle/stacking_store_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/time.h"

namespace GameComponents {

using Platform::Vector2;
using Platform::Vector3;

namespace {
bool Contains(const CellList& list, const ICellView* cell) {
    return std::any_of(list.begin(), list.end(), [cell](const auto& r) { return r.Get() == cell; });
}
// Erases every entry for the cell and keeps the order of the rest; a cell that is not in the list
// changes nothing, so callers need not check first.
void Remove(CellList& list, const ICellView* cell) {
    std::erase_if(list, [cell](const auto& r) { return r.Get() == cell; });
}
}  // namespace

// UpdateWarning raises the event only when the state flips, so the state is sent once more here to
// give listeners a value even when nothing changed.
void StackingStoreView::OnEnable() {
    StartCoroutine(IeUpdate());
    UpdateWarning();
    onNearlyFullChanged.Invoke(_warning);
}

void StackingStoreView::OnDisable() {
    // A tray that leaves the screen warns no more (the next level starts from a quiet tray).
    if (!_warning) return;
    _warning = false;
    onNearlyFullChanged.Invoke(false);
}

// The glows are created on the first warning, so this gives null before then as well as for an
// index out of range.
Platform::SpriteRenderer* StackingStoreView::WarningGlow(int k) const {
    if (k < 0 || k >= static_cast<int>(_glows.size())) return nullptr;
    return _glows[static_cast<std::size_t>(k)].Get();
}

void StackingStoreView::UpdateWarning() {
    // Every change of the tray's cells passes here: the slide and the glow wake for it.
    _changed.Raise();
    const int size = static_cast<int>(_stack.size());
    const int free = FreeSlots();
    // An empty tray never warns, however few slots it has, and neither does a full one, where free
    // is 0.
    const bool warn = size > 0 && free >= 1 && free <= kWarnFreeSlots;
    // Glows are built once, one per slot, and reused; starting at the current count adds just the
    // missing ones if maxStackCount has grown.
    if (warn && static_cast<int>(_glows.size()) < maxStackCount) {
        for (int k = static_cast<int>(_glows.size()); k < maxStackCount; ++k) {
            Platform::GameObject* g = gameObject()->CreateChild("SlotWarning" + std::to_string(k));
            auto* glow = g->AddComponent<Platform::SpriteRenderer>();
            glow->sprite = warningSprite;
            glow->color = warningColor;
            g->SetActive(false);
            _glows.emplace_back(glow);
        }
    }
    if (!_glows.empty()) {
        const ICellView* first = _stack.empty() ? nullptr : _stack.front().Get();
        const Vector2 slot = first ? first->Size() : Vector2{1, 1};
        // Glow k belongs to slot k. With 7 slots, tiles 1 wide and 5 tiles held, the first free
        // slot is at -3 + 5 = 2, so glows 5 and 6 go to x = 2 and x = 3.
        const float firstFree = SlotTarget(size);
        for (int k = 0; k < static_cast<int>(_glows.size()); ++k) {
            Platform::SpriteRenderer* glow = _glows[static_cast<std::size_t>(k)].Get();
            if (!glow) continue;
            const bool on = warn && k >= size;
            if (on) {
                glow->size = slot;
                glow->gameObject()->SetLocalPosition(
                    {firstFree + static_cast<float>(k - size) * slot.x, 0, kWarningLocalZ});
            }
            if (glow->gameObject()->ActiveSelf() != on) glow->gameObject()->SetActive(on);
        }
    }
    // The glows above are refreshed on every call because the free slots shift with each tile;
    // listeners hear only of a change.
    if (warn == _warning) return;
    _warning = warn;
    onNearlyFullChanged.Invoke(warn);
}

// Alpha swings between 0.5 and 1, one breath lasting 2π / 5, about 1.26 seconds.
void StackingStoreView::PulseWarning(float seconds) {
    if (!_warning) return;
    // A slow breath, so the eye is drawn without the glow flashing.
    const float k = 0.75f + 0.25f * std::sin(seconds * 5.0f);
    for (const auto& ref : _glows)
        if (Platform::SpriteRenderer* glow = ref.Get()) glow->alpha = k;
}

Platform::Task StackingStoreView::IeUpdate() {
    bool lastMoved = false;
    // The breath keeps its phase from the tray's start across the waits below.
    const double start = Platform::Time::GameTime();
    co_await Platform::WaitFrames(1);
    for (;;) {
        // Taken before the step: a triple cleared in it leaves tiles to close up next frame.
        Platform::WaitAwaiter changed = Platform::WaitFor(_changed);
        PulseWarning(static_cast<float>(Platform::Time::GameTime() - start));
        if (!_stack.empty()) {
            const bool moving = MoveStep(Platform::Time::DeltaTime());
            // Only the step in which movement ends triggers the check, so a full tray left at rest
            // is not reported again each frame.
            if (!moving && lastMoved) CheckFullStack();
            lastMoved = moving;
        }
        // A tray at rest without its warning has nothing to slide or breathe until a cell
        // comes or goes; waiting for that lets an idle window sleep.
        if (!lastMoved && !_warning)
            co_await changed;
        else
            co_await Platform::NextFrame();
    }
}

// A tray without slots counts as full, which also avoids dividing by zero.
float StackingStoreView::StackPercent() const {
    if (maxStackCount <= 0) return 1;
    return static_cast<float>(_stack.size()) / static_cast<float>(maxStackCount);
}

bool StackingStoreView::IsMoving(const ICellView* cell) const {
    return Contains(_movingCell, cell);
}

// Puts the tile right after the last one with its icon, or at the end: a 1 added to icons 1 1 2
// gives 1 1 1 2. There is no check for room here, so the caller must refuse a pick on a full tray.
void StackingStoreView::AddCell(ICellView* cellView) {
    if (!cellView) return;
    int last = -1;
    for (int i = 0; i < static_cast<int>(_stack.size()); ++i) {
        const ICellView* c = _stack[static_cast<std::size_t>(i)].Get();
        if (c && c->IconIndex() == cellView->IconIndex()) last = i;
    }
    const auto ref = CellRef(cellView);
    if (last < 0 || last == static_cast<int>(_stack.size()) - 1)
        _stack.push_back(ref);
    else
        _stack.insert(_stack.begin() + last + 1, ref);
    _newCells.push_back(ref);
    if (Platform::GameObject* t = cellView->Transform()) t->SetParent(gameObject(), true);
    UpdateWarning();
}

// A tile that is still sliding is logged but removed all the same. It has to leave all three
// lists, as a leftover in _movingCell would keep CheckFullStack from reporting a full tray.
void StackingStoreView::RemoveCell(ICellView* cellView) {
    if (IsMoving(cellView))
        Platform::Log::ErrorCtx(dynamic_cast<Platform::Object*>(cellView), "Remove Moving Cell");
    Remove(_movingCell, cellView);
    Remove(_newCells, cellView);
    Remove(_stack, cellView);
    UpdateWarning();
}

// Local x of slot k, with the whole row centred on the tray: 7 slots of width 1 start at -3, so
// slot 2 is at -1. The first tile's width sets the start, and the widths of the tiles before k are
// added to it. An empty tray gives 0 for any k.
float StackingStoreView::SlotTarget(int k) const {
    if (_stack.empty()) return 0;
    const ICellView* first = _stack.front().Get();
    const float w = first ? first->Size().x : 0;
    float x = -w * static_cast<float>(maxStackCount - 1) / 2;
    for (int i = 0; i < k && i < static_cast<int>(_stack.size()); ++i)
        if (const ICellView* c = _stack[static_cast<std::size_t>(i)].Get()) x += c->Size().x;
    return x;
}

// Empty lists are not enough: after a triple clears, the remaining tiles are out of place but not
// yet in _movingCell. The exact comparison works because MoveStep snaps tiles to targets built
// from the same sums in the same order; keep the two in step.
bool StackingStoreView::AtRest() const {
    if (!_movingCell.empty() || !_newCells.empty()) return false;
    for (int k = 0; k < static_cast<int>(_stack.size()); ++k) {
        const ICellView* c = _stack[static_cast<std::size_t>(k)].Get();
        if (!c || !c->Transform()) continue;
        const Vector3 lp = c->Transform()->LocalPosition();
        if (lp.x != SlotTarget(k) || lp.y != 0) return false;
    }
    return true;
}

bool StackingStoreView::MoveStep(float dt) {
    bool anyMoving = false;
    bool instantArrival = false;
    std::vector<ICellView*> finished;
    if (_stack.empty()) return false;
    const ICellView* first = _stack.front().Get();
    float x = -(first ? first->Size().x : 0) * static_cast<float>(maxStackCount - 1) / 2;
    const float s = cellMoveSpeed * dt;
    // Triples are cleared only after this loop, so every target in one step comes from the same
    // slot order.
    for (const auto& ref : CellList(_stack)) {
        ICellView* cell = ref.Get();
        if (!cell) continue;
        const Vector2 target{x, 0};
        x += cell->Size().x;
        Platform::GameObject* t = cell->Transform();
        if (!t) continue;
        const Vector3 lp = t->LocalPosition();
        const Vector2 d = target - lp.XY();
        const float len = d.Magnitude();
        bool moving;
        // Snaps when the rest of the way is shorter than one step, so a tile cannot overshoot:
        // 0.15 left with a step of 0.2 lands on the target. The zero test covers a frame with no
        // elapsed time, where the division below would be by zero.
        if (len < s || len == 0) {
            t->SetLocalPosition({target.x, target.y, kCellLocalZ});
            moving = false;
        } else {
            const Vector2 p = lp.XY() + d / len * s;
            t->SetLocalPosition({p.x, p.y, kCellLocalZ});
            moving = true;
        }
        const bool isNew = Contains(_newCells, cell);
        if (moving) {
            anyMoving = true;
            if (!IsMoving(cell)) _movingCell.push_back(ref);
        } else if (IsMoving(cell)) {
            Remove(_movingCell, cell);
            finished.push_back(cell);
        } else if (isNew) {
            // A new tile already in its slot never enters _movingCell, so its arrival has to be
            // recorded here or its triple would not be looked for.
            finished.push_back(cell);
            instantArrival = true;
        }
    }
    _newCells.clear();
    for (std::size_t i = 0; i < finished.size(); ++i) TryDestroyStack();
    // An arrival without a slide counts as movement that ends next frame, so the full-tray check
    // runs for it as for any other.
    return anyMoving || instantArrival;
}

// Triples go first, since clearing one may make room and the tray is then not full.
void StackingStoreView::CheckFullStack() {
    TryDestroyStack();
    if (static_cast<int>(_stack.size()) < maxStackCount) return;
    if (!_movingCell.empty()) {
        Platform::Log::Error("Full Stack But Have Cell Moving");
        for (const auto& ref : _movingCell)
            Platform::Log::ErrorCtx(dynamic_cast<Platform::Object*>(ref.Get()), "Cell Moving");
        return;
    }
    OnFullStack.Invoke();
}

// Takes the leftmost icon with three tiles at rest and clears its three leftmost tiles, then
// starts over because the stack has changed. Four resting tiles of one icon leave one behind;
// tiles still sliding do not count.
void StackingStoreView::TryDestroyStack() {
    for (;;) {
        bool cleared = false;
        std::vector<ICellView*> snapshot;
        for (const auto& r : _stack)
            if (ICellView* c = r.Get()) snapshot.push_back(c);
        for (const ICellView* cell : snapshot) {
            std::vector<ICellView*> same;
            for (const auto& r : _stack) {
                ICellView* c = r.Get();
                if (c && c->IconIndex() == cell->IconIndex() && !IsMoving(c)) same.push_back(c);
            }
            if (same.size() >= 3) {
                same.resize(3);
                DestroyTriple(same);
                cleared = true;
                break;
            }
        }
        if (!cleared) return;
    }
}

// The tiles leave the lists directly rather than through RemoveCell, so the warning is updated
// once, for the final count, before listeners are told. Each cell is still read after Hide, so
// Hide must not destroy it.
void StackingStoreView::DestroyTriple(const std::vector<ICellView*>& triple) {
    for (ICellView* cell : triple) {
        Remove(_movingCell, cell);
        Remove(_newCells, cell);
        Remove(_stack, cell);
        cell->Hide();
        if (CellDestroyViewGenerator* g = cellDestroyViewGenerator.Get()) g->Generate(*cell);
        PayCoin(*cell);
    }
    UpdateWarning();
    eventPlaySoundDestroy.Invoke();
    OnTripleDestroyed.Invoke();
}

void StackingStoreView::PayCoin(const ICellView& cell) {
    // A coin still flying when the player moves on lands in the gold, but not in the gold of
    // the next level, which starts at 0 with its own tray.
    auto pay = [gold = goldStore, inLevel = goldInLevelStore, self = Platform::Ref<StackingStoreView>(this)] {
        if (gold) gold->AddMoney(kGoldPerCell);
        if (inLevel && self && self->gameObject()->ActiveInHierarchy()) inLevel->AddMoney(kGoldPerCell);
    };
    Shell::DollarFlyUpController* controller = dollarFlyUpController.Get();
    Shell::DollarFlyUpGenerator* generator = controller ? controller->Generator() : nullptr;
    // Without a generator there is no flight to wait for, so the gold is paid at once.
    if (!generator) {
        pay();
        return;
    }
    const Platform::GameObject* t = cell.Transform();
    const Vector2 centre = cell.Center();
    generator->Generate(GetViewPort(Vector3(centre.x, centre.y, t ? t->Position().z : 0)), 1, 0, nullptr,
                        pay);
}

// Falls back from the tray's own camera to the main one, and with neither to the middle of the
// screen.
Platform::Vector2 StackingStoreView::GetViewPort(Vector3 worldPos) const {
    const Platform::Camera* c = cam.Get();
    if (!c) c = Platform::Camera::Main();
    if (!c) return {0.5f, 0.5f};
    return c->WorldToViewportPoint(worldPos).XY();
}

Platform::Bounds StackingStoreView::GetBounds() const {
    if (const Platform::SpriteRenderer* r = spriteRenderer.Get()) return r->GetBounds();
    const Vector3 p = gameObject()->Position();
    return {p, p};
}

}  // namespace GameComponents
