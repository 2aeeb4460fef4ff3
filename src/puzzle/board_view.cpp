/*
 * Keeps the list of tiles still on a level's board, lights those that nothing nearer covers and
 * tells the level when its layered fade-in has ended. Init has to run first: it fills the list the
 * cover test reads and sets how many layers the fade-in waits for. PlayFadeInAnimation stores a
 * callback, and layer reports, usually arriving through OnAnimationEvent, count up until the last
 * expected one runs it.
 */
#include "puzzle/board_view.h"

#include <algorithm>
#include <typeinfo>

#include "platform/log.h"
#include "platform/wiring.h"

namespace GameComponents {

using Platform::Vector2;
using Platform::Vector3;

void BoardView::Init() {
    _activeCells.clear();
    for (CellView* cell : gameObject()->GetComponentsInChildren<CellView>()) _activeCells.emplace_back(cell);
    _deepHaveContent = 0;
    for (DeepView* deep : Deeps())
        if (deep->HaveContent()) ++_deepHaveContent;
}

// A lower deep is nearer, and tiles of equal deep never cover each other: a tile at deep 2 is
// blocked by an overlapping one at deep 1, not by one at 2 or 3.
bool BoardView::IsTopCell(const ICellView& cellView) const {
    const int deep = cellView.GetDeep();
    const Vector2 min = cellView.Min(), max = cellView.Max();
    for (const auto& ref : _activeCells) {
        const ICellView* other = ref.Get();
        if (!other || other == &cellView) continue;
        // Exact type only: a class derived from CellView may override the test, so it takes the
        // virtual path below.
        if (typeid(*other) == typeid(CellView)) {
            // The board's own tiles: the same test without a virtual call per corner.
            const auto* tile = static_cast<const CellView*>(other);
            if (tile->OverlapsRect(min, max) && tile->DeepOf() < deep) return false;
            continue;
        }
        if (other->GetDeep() < deep && other->CheckCollide(cellView)) return false;
    }
    return true;
}

void BoardView::UpdateCellStatus() {
    for (const auto& ref : _activeCells) {
        ICellView* cell = ref.Get();
        if (!cell) continue;
        if (IsTopCell(*cell))
            cell->MakeLight();
        else
            cell->MakeGray();
    }
}

void BoardView::PlayFadeInAnimation(std::function<void()> callBack) {
    _callBackFadeAnimFinished = std::move(callBack);
    _deepFinishedAnimation.clear();
    if (Platform::Animator* a = anim.Get()) {
        a->SetTrigger(FadeInNameID);
        return;
    }
    // Without its animation the board would never report the end of the fade-in and the level
    // would never listen to its tiles; show it as finished instead.
    Platform::MissingReference(this, "anim");
    for (DeepView* deep : Deeps())
        if (deep->HaveContent()) OnDeepFadeAnimFinished(deep->DeepIndex());
}

std::pair<Vector3, Vector3> BoardView::GetBounds() const {
    const auto cells = gameObject()->GetComponentsInChildren<CellView>();
    if (cells.empty()) return {Vector3{}, Vector3{}};
    // Starts from a real tile, not from zero, which would stretch the bounds of an off-centre
    // board to the origin.
    Vector2 min = cells.front()->Min(), max = cells.front()->Max();
    for (const CellView* c : cells) {
        const Vector2 lo = c->Min(), hi = c->Max();
        min = {std::min(min.x, lo.x), std::min(min.y, lo.y)};
        max = {std::max(max.x, hi.x), std::max(max.y, hi.y)};
    }
    return {Vector3{min.x, min.y, 0}, Vector3{max.x, max.y, 0}};
}

std::vector<DeepView*> BoardView::Deeps() const {
    return gameObject()->GetComponentsInChildren<DeepView>();
}

void BoardView::OnDeepFadeAnimFinished(int deep) {
    _deepFinishedAnimation.insert(deep);
    // The set ignores repeats: with three layers, reports 0, 1, 1 leave the size at 2, and only
    // layer 2 completes it.
    if (static_cast<int>(_deepFinishedAnimation.size()) != _deepHaveContent) return;
    Platform::Log::Info("Finished!");
    // Once per fade-in: a layer reporting again must not wire the level's tiles a second time.
    auto callBack = std::move(_callBackFadeAnimFinished);
    // A moved-from function has an unspecified value, hence the explicit null. Clearing before the
    // call also lets the callback start another fade-in without losing its new callback.
    _callBackFadeAnimFinished = nullptr;
    if (callBack) callBack();
}

void BoardView::DebugLogCellCount() const {
    const auto count = gameObject()->GetComponentsInChildren<CellView>(true).size();
    if (count % 3 != 0)
        Platform::Log::Error("Cell Count:{0}", count);
    else
        Platform::Log::Info("Cell Count:{0}", count);
}

void BoardView::OnAnimationEvent(const Platform::AnimationEvent& e) {
    if (e.function == DeepFadeFinishedEvent) OnDeepFadeAnimFinished(e.intParameter);
}

}  // namespace GameComponents
