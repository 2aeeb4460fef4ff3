/*
 * Walks the player through a few groups of matching tiles by locking the board and opening one
 * group at a time. The level's initialized event starts a coroutine that asks the level for a
 * pickable group, unlocks it and waits with the hand on each tile until that tile leaves the
 * board. Whatever ends the loop, TutorialDone unlocks the board and hides the guide.
 */
#include "puzzle/level_tutorial.h"

#include <algorithm>
#include <functional>

#include "platform/log.h"

namespace GameComponents {

// The cast reaches the engine object behind the interface, which tracks its lifetime, while the
// interface pointer is what callers use. A null level gives a null cast.
Platform::Ref<ILevelView> LevelRef(ILevelView* level) {
    return Platform::Ref<ILevelView>(dynamic_cast<Platform::Object*>(level), level);
}

namespace {

bool OnBoard(IBoardView& board, const ICellView* cell) {
    const CellList& cells = board.ActiveCells();
    return std::any_of(cells.begin(), cells.end(), [cell](const auto& r) { return r.Get() == cell; });
}

}  // namespace

void LevelTutorialView::OnLevelInitialized(ILevelView* levelView) {
    _levelView = LevelRef(levelView);
    StartCoroutine(IeShowTutorial());
}

void LevelTutorialView::SetAllClickable(bool clickable) {
    ILevelView* level = _levelView.Get();
    IBoardView* board = level ? level->BoardView() : nullptr;
    if (!board) return;
    for (const auto& ref : board->ActiveCells())
        if (ICellView* cell = ref.Get()) cell->SetActiveClick(clickable);
}

Platform::Task LevelTutorialView::IeShowTutorial() {
    if (Platform::GameObject* bar = helpBar.Get()) bar->SetActive(false);
    SetAllClickable(false);
    // Three things end the loop besides the count: a lost level or board, an empty board, and no
    // group that fits the tray. The group is asked for anew each time because earlier picks
    // changed the board.
    for (int c = 0;; ++c) {
        ILevelView* level = _levelView.Get();
        IBoardView* board = level ? level->BoardView() : nullptr;
        if (!board || c >= showTutCount || board->ActiveCells().empty()) break;
        const std::optional<CellGroup> group = level->GetGroupCellCanPick();
        if (!group || group->empty()) break;
        _shown = c + 1;
        std::vector<Platform::Ref<ICellView>> tiles;
        for (ICellView* cell : *group) {
            cell->SetActiveClick(true);
            // Held as references because a tile can be destroyed while the coroutine waits.
            tiles.push_back(CellRef(cell));
        }
        for (const auto& tile : tiles) {
            ICellView* cell = tile.Get();
            // The whole group is unlocked at once, so the player may take its tiles in another
            // order; those already gone need no hand.
            if (!cell || !OnBoard(*board, cell)) continue;
            if (Platform::GameObject* hand = handView.Get()) {
                hand->SetPosition(HandPositionFor(*cell));
                hand->SetActive(true);
            }
            // Named, not a temporary of the await expression: the compiler mishandles the
            // lifetime of captured handles in such temporaries.
            Platform::Ref<ILevelView> levelRef = _levelView;
            Platform::Ref<ICellView> tileRef = tile;
            std::function<bool()> picked = [tileRef, levelRef] {
                ILevelView* l = levelRef.Get();
                IBoardView* b = l ? l->BoardView() : nullptr;
                // Ends also when the tile or level has vanished, or the wait would never finish.
                return !tileRef.Get() || !b || !OnBoard(*b, tileRef.Get());
            };
            auto wait = Platform::WaitUntil(picked);
            co_await wait;
        }
    }
    TutorialDone();
}

// With a tile of size 1 x 2 at scale 0.5, an offset of (0.5, -0.25) moves the hand by (0.25,
// -0.25). The hand keeps its own depth.
Platform::Vector3 LevelTutorialView::HandPositionFor(const ICellView& cell) const {
    const Platform::Vector3 at = cell.Transform() ? cell.Transform()->Position() : Platform::Vector3{};
    const Platform::Vector3 scale =
        cell.Transform() ? cell.Transform()->LossyScale() : Platform::Vector3{1, 1, 1};
    const Platform::Vector2 size{cell.Size().x * scale.x, cell.Size().y * scale.y};
    const Platform::GameObject* hand = handView.Get();
    return {at.x + handOffset.x * size.x, at.y + handOffset.y * size.y, hand ? hand->Position().z : at.z};
}

void LevelTutorialView::TutorialDone() {
    SetAllClickable(true);
    if (Platform::GameObject* bar = helpBar.Get()) bar->SetActive(true);
    if (Platform::GameObject* go = gameObject()) go->SetActive(false);
}

}  // namespace GameComponents
