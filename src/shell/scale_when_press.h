/*
 * Declares a component that answers pointer down with a short scale animation and pointer up with
 * a return to the stored scale.
 */
#pragma once
// A control that shrinks a little while it is pressed.
#include <optional>

#include "platform/animation.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace Ui {

class ScaleWhenPress : public Platform::Component,
                       public Platform::IPointerDownHandler,
                       public Platform::IPointerUpHandler {
    TM_COMPONENT(ScaleWhenPress)
  public:
    // Keys pair a time with a scale: full size at 0, nine tenths at 0.08, full size again at 0.16.
    Platform::AnimationCurve curve{{0, 1}, {0.08f, 0.9f}, {0.16f, 1}};

    Platform::Selectable* Target() const;
    const std::optional<Platform::Vector3>& DefaultScale() const { return _defaultScale; }
    void OnPointerDown(const Platform::PointerEventData& e) override;
    void OnPointerUp(const Platform::PointerEventData& e) override;

  private:
    // While this is empty, OnPointerUp leaves the object's scale alone.
    std::optional<Platform::Vector3> _defaultScale;
};

}  // namespace Ui
