/*
 * Passes pointer events on, dropping presses and taps over the interface. Releases skip that
 * check, so a press begun in the world still ends there.
 */
#include "shell/collider_button.h"

namespace Ui {

void ColliderButton::OnPointerDown(const Platform::PointerEventData&) {
    if (IsMouseOverUi()) return;
    onPressed.Invoke();
    _pressed = true;
}

void ColliderButton::OnPointerUp(const Platform::PointerEventData&) {
    if (!_pressed) return;
    onReleased.Invoke();
    _pressed = false;
}

void ColliderButton::OnPointerClick(const Platform::PointerEventData&) {
    if (IsMouseOverUi()) return;
    onTapped.Invoke();
}

}  // namespace Ui
