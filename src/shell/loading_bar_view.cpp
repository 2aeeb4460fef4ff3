/*
 * Advances a bar by elapsed time alone, starting over whenever it is enabled.
 */
#include "shell/loading_bar_view.h"

#include "platform/time.h"

namespace Shell {

void LoadingBarView::OnEnable() {
    _elapsed = 0;
    if (auto* b = bar.Get()) b->SetPercent(0);
}

void LoadingBarView::Update() {
    _elapsed += Platform::Time::DeltaTime();
    // A duration of zero or less shows a full bar instead of dividing by it.
    if (auto* b = bar.Get()) b->SetPercent(duration > 0 ? _elapsed / duration : 1);
}

}  // namespace Shell
