#include "shell/fps_view.h"

#include <fmt/format.h>

#include "platform/perf_counters.h"
#include "platform/time.h"

namespace Shell {

float FPSView::CurrentFPS() const {
    return Platform::FrameRate(Platform::Time::UnscaledDeltaTime());
}

std::string FPSView::Format(float fps) {
    return fmt::format("{0} FPS", static_cast<long>(std::nearbyint(fps)));
}

void FPSView::Update() {
    // A frame of no time says nothing about the rate; it must not pull the label to 0 or infinity.
    const float fps = CurrentFPS();
    if (fps > 0) _averageFPS += (fps - _averageFPS) * 0.1f;
    if (Platform::Text* t = text.Get()) t->text = Format(_averageFPS);
}

}  // namespace Shell
