/*
 * Keeps a tile's look, its answer to presses and its refusal shake. The setters write into one
 * property block and Apply hands the whole block to the renderer, so earlier values survive later
 * changes. A press either shakes the tile or stops a running shake, then reaches the click
 * subscribers unless the tile is locked. While the shake coroutine moves the node, _shakeOffset
 * records the displacement that the tile's geometry subtracts.
 */
#include "puzzle/cell_view.h"

#include <cmath>
#include <numbers>

#include "platform/log.h"
#include "platform/time.h"
#include "puzzle/level_template.h"

namespace GameComponents {

using Platform::Vector2;

Platform::Texture IconResources::GetTexture(int iconIndex) const {
    const int n = IconCount();
    if (n == 0) {
        Platform::Log::ErrorCtx(this, "Icon table {0} has no textures", Name());
        return {};
    }
    // A C++ remainder keeps the sign of the dividend, hence the second step: with n = 5, index -1
    // gives -1 and then 4, and index 7 gives 2.
    const int i = ((iconIndex % n) + n) % n;
    return textures[static_cast<std::size_t>(i)];
}

Platform::Ref<ICellView> CellRef(ICellView* cell) {
    return Platform::Ref<ICellView>(dynamic_cast<Platform::Object*>(cell), cell);
}

void CellView::Hide() {
    StopShake();
    if (gameObject()) gameObject()->SetActive(false);
}

bool CellView::CheckCollide(const ICellView& cellView) const {
    return OverlapsRect(cellView.Min(), cellView.Max());
}

void CellView::SetCenter(Vector2 center) {
    if (gameObject()) gameObject()->SetPosition({center.x, center.y, 0});
}

int CellView::DeepOfZ(float z) {
    return Puzzle::DeepFromZ(z);
}

void CellView::SetIconIndex(int iconIndex) {
    _iconIndex = iconIndex;
    if (IIconResources* icons = iconResource.Value()) {
        _mpb.SetTexture(MainTex1NameID, icons->GetTexture(_iconIndex));
        Apply();
    }
}

void CellView::SetActiveClick(bool activeClick) {
    _activeClick = activeClick;
    _mpb.SetFloat(DarknessPropertyId, _activeClick ? 0.0f : 1.0f);
    Apply();
}

void CellView::SetBrightness(float brightness) {
    _mpb.SetFloat(BrightnessPropertyId, brightness);
    Apply();
}

void CellView::SetGray(float f) {
    _mpb.SetColor(ColorPropertyID,
                  Platform::Color::Lerp(Platform::Color::Gray(), Platform::Color::White(), f));
    Apply();
}

void CellView::Apply() {
    if (Platform::Renderer* r = targetRenderer.Get()) r->SetPropertyBlock(_mpb);
}

void CellView::OnPress() {
    // Only a tile in play listens; one in the tray or before the level is playable stays still.
    if (!OnCellClick.HasSubscribers()) return;
    if (!_activeClick || _covered) {
        Shake();
        onBlocked.Invoke();
        // A covered but unlocked tile shakes and still raises the click; a locked one stops here.
        if (!_activeClick) return;
    } else {
        StopShake();
    }
    OnCellClick.Invoke();
}

void CellView::Shake() {
    Platform::GameObject* g = gameObject();
    if (!g || !g->ActiveInHierarchy()) return;
    // A restart keeps the recorded rest position; reading it again in mid-swing would make the
    // displaced spot the new resting place.
    if (_shaking) {
        StopCoroutine(_shakeTask);
    } else {
        _shakeRest = g->LocalPosition();
        _shakeParent = g->Parent();
    }
    _shaking = true;
    _shakeTask = StartCoroutine(IeShake());
}

void CellView::StopShake() {
    if (!_shaking) return;
    _shaking = false;
    StopCoroutine(_shakeTask);
    _shakeOffset = {};
    // A tile taken elsewhere mid-swing is its new owner's to place.
    if (Platform::GameObject* g = gameObject(); g && g->Parent() == _shakeParent)
        g->SetLocalPosition(_shakeRest);
}

Platform::Task CellView::IeShake() {
    // The first frame shows the tile still on its place, so a tile picked in the same frame is
    // recorded where it rests.
    for (float t = 0; t < kShakeSeconds; t += Platform::Time::DeltaTime()) {
        Platform::GameObject* g = gameObject();
        if (!g || g->Parent() != _shakeParent) {
            _shaking = false;
            _shakeOffset = {};
            co_return;
        }
        const float k = t / kShakeSeconds;
        // At k = 1/12 the sine reaches its first peak, so a tile of width 1 stands 0.12 x 11/12 =
        // 0.11 aside; the factor 1 - k shrinks the later swings towards nothing.
        const float swing = kShakeWidth * size.x * (1 - k) *
                            std::sin(2 * std::numbers::pi_v<float> * static_cast<float>(kShakeSwings) * k);
        g->SetLocalPosition(_shakeRest + Platform::Vector3{swing, 0, 0});
        // The swing is local but the offset is kept in world units, so the rest point goes through
        // the parent's transform before the two are compared.
        const Platform::Vector3 rest = _shakeParent ? _shakeParent->TransformPoint(_shakeRest) : _shakeRest;
        _shakeOffset = (g->Position() - rest).XY();
        co_await Platform::NextFrame();
    }
    _shaking = false;
    _shakeOffset = {};
    if (Platform::GameObject* g = gameObject()) g->SetLocalPosition(_shakeRest);
}

}  // namespace GameComponents
