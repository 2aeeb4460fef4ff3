/*
 * Turns a cleared tile into a short-lived effect: Generate takes an instance from the pool and
 * hands it to Setup, which copies the tile's look and place and starts the timer that hides it.
 */
#include "puzzle/cell_destroy_view.h"

#include "platform/log.h"
#include "platform/wiring.h"

namespace GameComponents {

void CellDestroyedAnimView::Setup(const ICellView& template_) {
    // Without a look-alike the icon is skipped, and without a tile node the effect keeps its old
    // place; either way it still shows and times out.
    if (ICellView* lookAlike = view.Value()) lookAlike->SetIconIndex(template_.IconIndex());
    if (const Platform::GameObject* tile = template_.Transform()) {
        gameObject()->SetPosition(tile->Position());
        gameObject()->SetRotation(tile->Rotation());
    }
    Active();
    StartCoroutine(IeAutoHide());
}

Platform::Task CellDestroyedAnimView::IeAutoHide() {
    co_await Platform::WaitSeconds(aliveTime);
    Inactive();
}

void CellDestroyViewGenerator::Generate(const ICellView& cellView) {
    CellDestroyedAnimView* t = template_.Get();
    if (!t) {
        Platform::MissingReference(this, "template");
        return;
    }
    if (CellDestroyedAnimView* effect = _pooler.GetObj(t, gameObject())) effect->Setup(cellView);
}

}  // namespace GameComponents
