#pragma once
// A progress bar whose fill grows from the left.
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Ui {

struct Padding {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// Sizes the fill rectangle inside the outer one, inset by the padding, growing from the left.
class UIProgressBar : public Platform::Component {
    TM_COMPONENT(UIProgressBar)
  public:
    Platform::Ref<Platform::RectTransform> outer;
    Platform::Ref<Platform::RectTransform> inner;
    Padding padding;
    // The least width, in canvas units, that any fraction above 0 fills: a rounded fill narrower
    // than its own height reads as gone while there is still some left.
    float minFill = 0;
    float currentPercent = 0;
    bool inited = false;

    float MaxWidth() const;
    void Init();
    // The fraction is clamped to 0..1 when drawn.
    void SetPercent(float percent);
    void UpdateView();
};

}  // namespace Ui
