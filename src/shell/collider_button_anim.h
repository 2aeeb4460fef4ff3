#pragma once
// The bounce a tappable world object gives when tapped.
#include <optional>

#include "platform/animation.h"
#include "platform/math.h"
#include "platform/object.h"

namespace Ui {

class ColliderButtonAnim : public Platform::Component {
    TM_COMPONENT(ColliderButtonAnim)
  public:
    Platform::AnimationCurve curve{{0, 1}, {0.1f, 1.15f}, {0.2f, 1}};

    // Restarts the scale animation (for design-time wiring).
    void PlayAnimZoom();

  private:
    std::optional<Platform::Vector3> _defaultScale;
    Platform::TaskHandle _zoom;
};

}  // namespace Ui
