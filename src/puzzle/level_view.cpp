/*
 * Runs one level in play: deals icons to the tiles, moves picked tiles into the tray and back, and
 * announces a cleared board, a loss and which boosters can be used. Setup comes first and ends by
 * starting the board's fade-in; only when that finishes are clicks subscribed and listeners told.
 * After that, picks, undos and shuffles change the board's active cells, the tray or the icons,
 * then refresh the booster buttons. Two lists carry the state between them: the pick history,
 * which an undo takes from and a destroyed triple empties, and the tiles on their way back to the
 * board.
 */
#include "puzzle/level_view.h"

#include <algorithm>
#include <set>

#include "persistence/list_utilities.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/wiring.h"
#include "puzzle/deal.h"
#include "puzzle/layout.h"
#include "puzzle/solver.h"
#include "shell/sound_manager.h"

namespace GameComponents {

using Platform::Vector2;
using Platform::Vector3;

// Finds the board on first use and keeps a weak reference, so an empty reference leads to a new
// search and the result may be null. The cast to Object gives the reference something whose
// lifetime it can follow beside the interface pointer.
IBoardView* LevelView::BoardView() {
    if (!_boardView) {
        if (auto* board = gameObject()->GetComponentInChildren<IBoardView>(true))
            _boardView = Platform::Ref<IBoardView>(dynamic_cast<Platform::Object*>(board), board);
    }
    return _boardView.Get();
}

// Runs once: the flag is raised before the board is looked up, so a call that finds no board
// cannot be repeated either. The board is initialised before its tiles are dealt and its bounds
// measured, and the tray handlers are in place before the deal, which ends by asking the tray to
// destroy triples.
void LevelView::Setup(const ViewportPaddingData& viewportPaddingData) {
    if (_initialized) {
        Platform::Log::ErrorCtx(this, "Initialized Don't Call Again!");
        return;
    }
    _initialized = true;
    IBoardView* board = BoardView();
    if (!board) {
        Platform::MissingReference(this, "BoardView", Platform::LogLevel::Error);
        return;
    }
    board->Init();
    board->UpdateCellStatus();
    if (IStackingStoreView* tray = Tray()) {
        // The handlers hold the level weakly and test it when called, because the tray may still
        // hold them after the level is gone.
        Platform::Ref<LevelView> self(this);
        tray->SubscribeOnFullStack([self] {
            if (self) self->OnFullStack();
        });
        tray->SubscribeOnTripleDestroyed([self] {
            if (self) self->OnTripleDestroyed();
        });
    }
    FillTextures();
    SetupCameraAndLayout(viewportPaddingData);
    Platform::Ref<LevelView> self(this);
    board->PlayFadeInAnimation([self] {
        if (self) self->OnFadeInFinished();
    });
}

void LevelView::OnFadeInFinished() {
    OnBoardChanged();
    if (IBoardView* board = BoardView())
        for (const auto& ref : CellList(board->ActiveCells()))
            if (ICellView* cell = ref.Get()) SubscribeClick(cell);
    // Set before the listeners run, so that a listener already finds the level playable.
    _playable = true;
    for (ILevelEventListener* listener : gameObject()->GetComponentsInChildren<ILevelEventListener>())
        listener->OnLevelInitialized(this);
}

// A pick clears the tile's listeners, so a tile that returns to the board has to come through here
// again before it can be clicked.
void LevelView::SubscribeClick(ICellView* cell) {
    Platform::Ref<LevelView> self(this);
    Platform::Ref<ICellView> ref = CellRef(cell);
    cell->SubscribeOnCellClick([self, ref] {
        if (self && ref) self->OnCellClick(ref.Get());
    });
}

// Works on parallel lists: depth, model tile and dealt icon at index j all belong to cells[j],
// board tiles first and then tray tiles. Any filter or reordering must apply to all of them alike.
void LevelView::FillTextures() {
    IBoardView* board = BoardView();
    if (!board) return;
    std::vector<ICellView*> cells;
    for (const auto& ref : board->ActiveCells())
        if (ICellView* c = ref.Get()) cells.push_back(c);
    if (IStackingStoreView* tray = Tray())
        for (const auto& ref : tray->Stack())
            if (ICellView* c = ref.Get()) cells.push_back(c);
    Platform::Log::Info("Cell Length:{0}", cells.size());
    std::vector<int> deeps;
    deeps.reserve(cells.size());
    for (const ICellView* c : cells) deeps.push_back(c->GetDeep());
    // The same deal the level tool studies for a seed: the shared dealing function on the
    // game's random source, which deals again when the solver proves a deal lost. Tiles already
    // in the tray (none at a normal start) are beyond the model; such a deal goes unchecked.
    std::vector<Puzzle::ModelTile> modelTiles;
    modelTiles.reserve(cells.size());
    for (const ICellView* c : cells) modelTiles.push_back({c->Min(), c->Max(), c->GetDeep()});
    IStackingStoreView* trayView = Tray();
    const bool trayEmpty = !trayView || trayView->Stack().empty();
    const Puzzle::PuzzleModel model(trayEmpty ? std::move(modelTiles) : std::vector<Puzzle::ModelTile>{},
                                    trayView ? trayView->MaxStackCount() : 7);
    const auto deal =
        Puzzle::DealPlayableIcons(deeps, model, repeatRate, shuffleRate, Platform::Random::Source());
    // Without a deal the tiles keep the icons they had, and neither the tray nor the buttons are
    // refreshed.
    if (!deal) {
        Platform::Log::ErrorCtx(this, "Icon Count Need % 3 =0 ! Wrong!");
        return;
    }
    const std::vector<int>& icons = deal->icons;
    for (std::size_t j = 0; j < cells.size(); ++j) cells[j]->SetIconIndex(icons[j]);
    // Tiles in the tray were dealt new icons too, so three of them may match now.
    if (IStackingStoreView* tray = Tray()) tray->TryDestroyStack();
    OnBoardChanged();
}

// Moves one free tile from the board to the tray. Every refusal comes before the first change, so
// a refused pick leaves board, tray and history as they were.
void LevelView::TransferCellToStack(ICellView* cellView) {
    IBoardView* board = BoardView();
    IStackingStoreView* tray = Tray();
    if (!cellView || !board || !tray) return;
    if (!board->IsTopCell(*cellView)) {
        Platform::Log::Info("Not Top Cell, Cannot Transfer!");
        return;
    }
    if (tray->StackFull()) {
        Platform::Log::Info("Stack Full!, Cannot Transfer!");
        return;
    }
    // A tile picked again while it returns from an undo belongs to the tray from now on.
    StopReturn(cellView);
    // Rises linearly with the tray's fill before this tile is added: a StackPercent of 0 gives
    // kMinPitch, 0.5 the pitch halfway to kMaxPitch.
    const float pitch = kMinPitch + (kMaxPitch - kMinPitch) * tray->StackPercent();
    if (popSoundPlayerEvent) popSoundPlayerEvent->Play(pitch);
    // Read before the tray takes the tile, since this is the place an undo sends it back to.
    const Vector3 boardPosition = cellView->Transform() ? cellView->Transform()->Position() : Vector3{};
    tray->AddCell(cellView);
    _addedToStackHistory.emplace_back(CellRef(cellView), boardPosition);

    auto& active = board->ActiveCells();
    // The tile must leave the active list before the repaint, or it would still count as covering
    // the tiles beneath it.
    std::erase_if(active, [cellView](const auto& r) { return r.Get() == cellView; });
    board->UpdateCellStatus();
    // The board counts as cleared once its last tile is picked, whatever the tray still holds;
    // from then on undo and shuffle are refused.
    if (active.empty()) {
        _boardCleared = true;
        OnBoardCleared.Invoke();
    }
    cellView->ClearListener();
    OnBoardChanged();
}

// Drops the whole history, not just the three destroyed tiles. With B picked before three A's, B
// can stay in the tray after the A's go, yet it can no longer be undone.
void LevelView::OnTripleDestroyed() {
    _addedToStackHistory.clear();
    OnBoardChanged();
}

void LevelView::OnFullStack() {
    // A full tray is how a level is lost, an outcome of play rather than a fault.
    Platform::Log::InfoCtx(this, "Full Stack");
    OnLevelFailed.Invoke();
}

// Takes back the latest pick. The tile rejoins the active cells at once, while its flight home is
// still running, so it can be clicked again on the way.
void LevelView::Undo() {
    if (_boardCleared) {
        Platform::Log::Info("Board Cleared! Cannot Undo!");
        return;
    }
    if (_addedToStackHistory.empty()) {
        Platform::Log::Info("History Is Blank! Cannot Undo!");
        return;
    }
    auto [ref, position] = _addedToStackHistory.back();
    // Removed before the checks below, so an entry whose tile is gone is still used up and
    // ReviveBoard's loop moves on.
    _addedToStackHistory.pop_back();
    ICellView* cell = ref.Get();
    IBoardView* board = BoardView();
    if (!cell || !board) return;
    if (IStackingStoreView* tray = Tray()) tray->RemoveCell(cell);

    StopReturn(cell);
    // Listed before it starts: a return that ends at once takes itself off the list.
    _returning.push_back({ref, {}});
    const Platform::TaskHandle handle = StartCoroutine(IeReturnToBoard(ref, position));
    // Searched by tile rather than taken from the end, because a return that has already finished
    // has removed its entry.
    for (Returning& r : _returning)
        if (r.cell.Get() == cell) r.task = handle;
    if (Platform::GameObject* t = cell->Transform()) t->SetParent(board->Transform(), true);
    board->ActiveCells().push_back(ref);
    board->UpdateCellStatus();
    SubscribeClick(cell);
    OnBoardChanged();
}

// Halts the tile's flight where it is and forgets it; does nothing for a tile that is not
// returning. Leaving right after the erase matters, as the iterator is no longer valid.
void LevelView::StopReturn(const ICellView* cell) {
    for (auto it = _returning.begin(); it != _returning.end(); ++it) {
        if (it->cell.Get() != cell) continue;
        StopCoroutine(it->task);
        _returning.erase(it);
        return;
    }
}

// Moves the tile in a straight line from where it is now to p1 over kReturnTime: after a quarter
// of that time it has covered a quarter of the way. The last step sets p1 itself, so a long frame
// cannot overshoot.
Platform::Task LevelView::IeReturnToBoard(Platform::Ref<ICellView> cell, Vector3 p1) {
    Platform::GameObject* t = cell ? cell->Transform() : nullptr;
    if (t) {
        const Vector3 p0 = t->Position();
        t->SetPosition(p0);
        float elapsed = 0;
        for (;;) {
            co_await Platform::NextFrame();
            // The tile may have been destroyed during the wait, so it is tested before its
            // transform is touched.
            if (!cell) break;
            elapsed += Platform::Time::DeltaTime();
            if (elapsed < kReturnTime) {
                t->SetPosition(p0 + (p1 - p0) * (elapsed / kReturnTime));
            } else {
                t->SetPosition(p1);
                break;
            }
        }
        // Back in its place the tile covers what it covered before: repaint the board, which
        // was last painted with the tile still on its way.
        if (IBoardView* board = BoardView()) board->UpdateCellStatus();
    }
    // If the tile is gone, Get() is null here, and this removes the entries of all vanished tiles.
    std::erase_if(_returning, [&cell](const Returning& r) { return r.cell.Get() == cell.Get(); });
    // The buttons were last told while the tile was away, when the tiles it covers looked free.
    if (t) OnBoardChanged();
}

// Rearranges icons only; no tile moves. The board's icons are permuted and then swapped in pairs,
// so the number of each icon stays the same and triples can still be completed.
void LevelView::Shuffle() {
    IBoardView* board = BoardView();
    IStackingStoreView* tray = Tray();
    if (board) {
        std::vector<ICellView*> cells;
        for (const auto& ref : board->ActiveCells())
            if (ICellView* c = ref.Get()) cells.push_back(c);
        std::vector<int> icons;
        icons.reserve(cells.size());
        for (const ICellView* c : cells) icons.push_back(c->IconIndex());
        ListUtilities::Shuffle(icons, Platform::Random::Source());
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i]->SetIconIndex(icons[i]);

        std::set<int> trayIcons;
        if (tray)
            for (const auto& ref : tray->Stack())
                if (const ICellView* c = ref.Get()) trayIcons.insert(c->IconIndex());
        std::vector<ICellView*> free;
        for (ICellView* c : cells)
            if (board->IsTopCell(*c)) free.push_back(c);
        // Bring icons that already wait in the tray up to the free tiles.
        for (int pass = 0; pass < 3 && !free.empty(); ++pass) {
            ICellView* v =
                free[static_cast<std::size_t>(Platform::Random::Range(0, static_cast<int>(free.size())))];
            // Covered tiles whose icon already waits in the tray.
            std::vector<ICellView*> candidates;
            for (ICellView* c : cells)
                if (std::find(free.begin(), free.end(), c) == free.end() && trayIcons.count(c->IconIndex()))
                    candidates.push_back(c);
            if (candidates.empty()) continue;
            ICellView* c = candidates[static_cast<std::size_t>(
                Platform::Random::Range(0, static_cast<int>(candidates.size())))];
            // With icon 4 in the tray, a free tile showing 2 and a covered one showing 4 trade
            // places: the free tile now shows 4, the covered one 2.
            const int vi = v->IconIndex();
            v->SetIconIndex(c->IconIndex());
            c->SetIconIndex(vi);
        }
    }
    OnBoardChanged();
}

// A single tile has no other to exchange icons with, hence the minimum of two.
bool LevelView::CanShuffle() {
    IBoardView* board = BoardView();
    return !_boardCleared && board && board->ActiveCells().size() >= 2;
}

// Finds free tiles that complete a triple with what the tray holds, trying icons in board order
// and taking the first that fits. In a tray of 7 holding 5 tiles, one of them icon 4, two slots
// are free and two more 4s are needed; two free tiles showing 4 make the group.
std::optional<CellGroup> LevelView::GetGroupCellCanPick() {
    IBoardView* board = BoardView();
    IStackingStoreView* tray = Tray();
    if (!board || !tray) return std::nullopt;
    const int freeSlots = tray->MaxStackCount() - static_cast<int>(tray->Stack().size());
    std::vector<ICellView*> free;
    for (const auto& ref : board->ActiveCells())
        if (ICellView* c = ref.Get(); c && board->IsTopCell(*c)) free.push_back(c);
    for (const ICellView* t : free) {
        const int icon = t->IconIndex();
        int inTray = 0;
        for (const auto& ref : tray->Stack())
            if (const ICellView* c = ref.Get(); c && c->IconIndex() == icon) ++inTray;
        const int need = 3 - inTray;
        const int onBoard = static_cast<int>(
            std::count_if(free.begin(), free.end(), [icon](auto* c) { return c->IconIndex() == icon; }));
        if (freeSlots >= need && onBoard >= need) {
            CellGroup group;
            for (ICellView* c : free)
                if (c->IconIndex() == icon && group.size() < 3) group.push_back(c);
            return group;
        }
    }
    return std::nullopt;
}

// The whole group was free when chosen, so picking one tile cannot cover another. Each goes
// through the ordinary pick and gets its own history entry.
void LevelView::AutoPick() {
    const auto group = GetGroupCellCanPick();
    if (!group) return;
    for (ICellView* cell : *group) TransferCellToStack(cell);
}

// Returns every tile still in the history to the board, latest first, then shuffles with those
// tiles included.
void LevelView::ReviveBoard() {
    // Undo refuses on a cleared board, so the history would never empty.
    if (_boardCleared) return;
    // Lowered first, because each undo and the shuffle refresh the buttons, and with the flag
    // still up they would switch them off again.
    _boostersOff = false;
    while (!_addedToStackHistory.empty()) Undo();
    Shuffle();
}

void LevelView::OnBoardChanged() {
    // A lost level keeps its boosters off until the revive, even when a tile that was on its
    // way back lands after the loss.
    if (_boostersOff) return DisableBoosters();
    methodInteractableButtonShuffle.Invoke(CanShuffle());
    methodInteractableButtonUndo.Invoke(CanUndo());
    methodInteractableButtonAutoPick.Invoke(CanAutoPick());
}

// Besides switching the buttons off, raises the flag that makes later refreshes end here too.
void LevelView::DisableBoosters() {
    _boostersOff = true;
    methodInteractableButtonShuffle.Invoke(false);
    methodInteractableButtonUndo.Invoke(false);
    methodInteractableButtonAutoPick.Invoke(false);
}

// Measures board and tray and hands both to the shared layout code with the camera and the edge
// objects. Without a board or a tray no layout is applied.
void LevelView::SetupCameraAndLayout(const ViewportPaddingData& padding) {
    IBoardView* board = BoardView();
    IStackingStoreView* tray = Tray();
    if (!board || !tray) return;
    const auto [min, max] = board->GetBounds();
    LevelLayoutTargets targets;
    targets.camera = cameraView.Get();
    targets.board = {min, max};
    targets.tray = tray->GetBounds();
    // The weak reference stands guard over the raw tray pointer captured below, so a position set
    // after the tray is gone is ignored.
    Platform::Ref<Platform::Object> trayObject(dynamic_cast<Platform::Object*>(tray));
    targets.setTrayPosition = [tray, trayObject](Vector3 p) {
        if (trayObject) tray->SetWorldPosition(p);
    };
    targets.bot = bot.Get();
    targets.top = top.Get();
    targets.setupViewportPaddingData = &setupViewportPaddingData;
    ApplyLevelLayout(padding, {stackSpaceWithBoard, minCameraOrthoSize, percentCamPosY}, targets);
}

}  // namespace GameComponents
