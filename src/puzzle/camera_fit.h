#pragma once
// Fits an orthographic camera to a reference world size whatever the screen's shape: match 0
// keeps the reference width in view, 1 the reference height, values between blend the two.
#include "platform/camera.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace GameComponents {

// (W / a + (H - W / a) * clamp01(match)) / 2 for aspect a = width / height.
float FitOrthographicSize(Platform::Vector2 referenceWorldSize, float aspect, float match);

class CameraFixAspect : public Platform::Component {
    TM_COMPONENT(CameraFixAspect)
  public:
    Platform::Ref<Platform::Camera> cam;
    float match = 0;
    Platform::Vector2 referenceWorldSize{9, 16};
    Platform::EventSlot<> onFit;
    Platform::Event<> OnFit;

    void OnEnable() override { Fit(); }
    void Fit();
};

}  // namespace GameComponents
