#pragma once
// The upright faces over the wheel's sectors.
#include <vector>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Ui::PopupSpin {

// Keeps upright faces (picture and amount) over their sectors as the wheel turns: each face sits
// on the circle at its sector's middle angle plus the wheel's angle.
class WheelFaces : public Platform::Component {
    TM_COMPONENT(WheelFaces)
  public:
    Platform::Ref<Platform::GameObject> circleView;
    std::vector<Platform::Ref<Platform::RectTransform>> faces;
    std::vector<float> middleDegrees;  // at wheel angle 0, one per face
    float radius = 170;
    void Update() override { Place(); }
    void Place();
};

}  // namespace Ui::PopupSpin
