#include "puzzle/cell_view.h"

#include "platform/log.h"
#include "puzzle/level_template.h"

namespace GameComponents {

using Platform::Vector2;

Platform::Texture IconResources::GetTexture(int iconIndex) const {
    const int n = IconCount();
    if (n == 0) {
        Platform::Log::ErrorCtx(this, "Icon table {0} has no textures", Name());
        return {};
    }
    const int i = ((iconIndex % n) + n) % n;
    return textures[static_cast<std::size_t>(i)];
}

Platform::Ref<ICellView> CellRef(ICellView* cell) {
    return Platform::Ref<ICellView>(dynamic_cast<Platform::Object*>(cell), cell);
}

void CellView::Hide() {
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
    if (_activeClick && OnCellClick.HasSubscribers()) OnCellClick.Invoke();
}

}  // namespace GameComponents
