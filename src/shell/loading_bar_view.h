#pragma once
// The start-up scene's loading bar.
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/ui_progress_bar.h"

namespace Shell {

// Fills a progress bar over a fixed time (the start-up scene's loading bar).
class LoadingBarView : public Platform::Component {
    TM_COMPONENT(LoadingBarView)
  public:
    Platform::Ref<Ui::UIProgressBar> bar;
    float duration = 1;
    void OnEnable() override;
    void Update() override;

  private:
    float _elapsed = 0;
};

}  // namespace Shell
