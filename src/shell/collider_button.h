#pragma once
// A tappable object in the world, below the interface.
#include "platform/event.h"
#include "platform/input.h"
#include "platform/object.h"

namespace Ui {

// A tappable object in the world (with a BoxCollider2D). Taps that land on the interface
// drawn above it never reach it.
class ColliderButton : public Platform::Component,
                       public Platform::IPointerDownHandler,
                       public Platform::IPointerUpHandler,
                       public Platform::IPointerClickHandler {
    TM_COMPONENT(ColliderButton)
  public:
    Platform::EventSlot<> onTapped;
    Platform::EventSlot<> onPressed;
    Platform::EventSlot<> onReleased;

    bool IsMouseOverUi() const { return Platform::Input::IsPointerOverUi(); }
    bool Pressed() const { return _pressed; }
    void OnPointerDown(const Platform::PointerEventData& e) override;
    void OnPointerUp(const Platform::PointerEventData& e) override;
    void OnPointerClick(const Platform::PointerEventData& e) override;

  private:
    bool _pressed = false;
};

}  // namespace Ui
