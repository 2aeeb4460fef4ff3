/*
 * Draws a fraction as a rectangle stretched between its anchors, by pulling the right edge
 * inwards. SetPercent sets the anchors once through Init, stores the fraction unclamped and
 * redraws.
 */
#include "shell/ui_progress_bar.h"

#include <algorithm>

#include "platform/math.h"
#include "platform/wiring.h"

namespace Ui {

float UIProgressBar::MaxWidth() const {
    Platform::RectTransform* o = outer.Get();
    const float width = o ? o->GetRect().width : 0;
    return width - padding.left - padding.right;
}

void UIProgressBar::Init() {
    inited = true;
    if (Platform::RectTransform* fill = inner.Get()) {
        fill->anchorMin = {0, 0};
        fill->anchorMax = {1, 1};
    }
}

void UIProgressBar::SetPercent(float percent) {
    if (!inited) Init();
    currentPercent = percent;
    UpdateView();
}

void UIProgressBar::UpdateView() {
    Platform::RectTransform* fill = inner.Get();
    if (!fill) {
        Platform::MissingReference(this, "inner");
        return;
    }
    const float p = Platform::Clamp01(currentPercent);
    const float max = MaxWidth();
    const float width = p > 0 ? std::min(max, std::max(max * p, minFill)) : 0;
    fill->SetOffsetMin({padding.left, padding.bottom});
    // With an outer width of 100, side paddings of 5 and p 0.5, max is 90 and width 45, so the
    // right offset is -50.
    fill->SetOffsetMax({-(max - width + padding.right), -padding.top});
}

}  // namespace Ui
