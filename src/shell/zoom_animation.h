#pragma once
// The scale animation the press and tap feedback of buttons share.
#include <optional>

#include "platform/animation.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/task.h"

namespace Ui {

// Scales an object by a curve over time; the first call remembers the resting scale so a
// later start never captures a scale in mid-animation.
Platform::Task IeZoom(Platform::GameObject* target, const Platform::AnimationCurve& curve,
                      std::optional<Platform::Vector3>& defaultScale);

}  // namespace Ui
