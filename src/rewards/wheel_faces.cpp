#include "rewards/wheel_faces.h"

#include <cmath>
#include <numbers>

namespace Ui::PopupSpin {

void WheelFaces::Place() {
    const float angle = circleView ? circleView->LocalRotation() : 0;
    const float toRad = std::numbers::pi_v<float> / 180;
    for (std::size_t i = 0; i < faces.size() && i < middleDegrees.size(); ++i) {
        Platform::RectTransform* face = faces[i].Get();
        if (!face) continue;
        const float a = (middleDegrees[i] + angle) * toRad;
        face->anchoredPosition = {radius * std::cos(a), radius * std::sin(a)};
    }
}

}  // namespace Ui::PopupSpin
