/*
 * Pointer down and up swap the sprite's colour, while a completed click goes separately to
 * onClick, so what a purchase does is left to whoever listens there.
 */
#pragma once
// The buy-egg button on the empty nest: it darkens while pressed and raises its click.
#include "platform/event.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/render.h"

namespace Pet {

class ButtonBuyEgg : public Platform::Component,
                     public Platform::IPointerDownHandler,
                     public Platform::IPointerUpHandler,
                     public Platform::IPointerClickHandler {
    TM_COMPONENT(ButtonBuyEgg)
  public:
    Platform::Ref<Platform::SpriteRenderer> spriteRenderer;
    // A grey of 0.8 per channel at full alpha, so the pressed sprite dims without turning
    // see-through.
    Platform::Color colorMouseDown{0.8f, 0.8f, 0.8f, 1};
    Platform::Color colorNormal = Platform::Color::White();
    Platform::EventSlot<> onClick;

    void EffectMouseDown();
    void EffectMouseUp();
    void OnPointerDown(const Platform::PointerEventData&) override { EffectMouseDown(); }
    void OnPointerUp(const Platform::PointerEventData&) override { EffectMouseUp(); }
    void OnPointerClick(const Platform::PointerEventData&) override { onClick.Invoke(); }
};

}  // namespace Pet
