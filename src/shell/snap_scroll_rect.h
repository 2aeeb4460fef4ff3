#pragma once
// A horizontal list that moves one item per swipe.
#include <optional>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "platform/ui.h"

namespace Ui {

// A horizontal list that moves one item per swipe. Item k sits at strip position
// -k * childSpace; the ends do not move further.
class SnapScrollRect : public Platform::Component,
                       public Platform::IPointerDownHandler,
                       public Platform::IDragHandler {
    TM_COMPONENT(SnapScrollRect)
  public:
    Platform::Ref<Platform::RectTransform> content;
    float timeAnimate = 0.25f;
    float childSpace = 600;
    float paddingLeft = 0;
    float maxIdleDelta = 13;

    // Direct children of the strip whose own active flag is set.
    int ItemCount() const;
    bool Dragging() const { return _draging; }
    // Snaps one item towards the sign of direction; ignored while a snap runs.
    void DragTo(float direction);
    std::optional<Platform::Vector2> GetTargetPosition(Platform::Vector2 currentPos, float direction) const;

    void OnPointerDown(const Platform::PointerEventData& e) override;
    void OnDrag(const Platform::PointerEventData& e) override;

  private:
    Platform::Task IeDragTo(float direction);
    Platform::Vector2 _deltaDrag;
    bool _draging = false;
};

}  // namespace Ui
