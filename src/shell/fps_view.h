#pragma once
// The frame-rate label.
#include <string>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Shell {

// The frame rate, smoothed: each frame moves it a tenth of the way towards the current rate.
class FPSView : public Platform::Component {
    TM_COMPONENT(FPSView)
  public:
    Platform::Ref<Platform::Text> text;
    float CurrentFPS() const;
    float AverageFPS() const { return _averageFPS; }
    void Update() override;
    // The label's text for a rate: rounded to the nearest whole number, halves to even.
    static std::string Format(float fps);

  private:
    float _averageFPS = 60;
};

}  // namespace Shell
