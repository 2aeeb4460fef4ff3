/*
 * Stops the running bounce first, so quick taps do not leave two scaling one object.
 */
#include "shell/collider_button_anim.h"

#include "shell/zoom_animation.h"

namespace Ui {

void ColliderButtonAnim::PlayAnimZoom() {
    StopCoroutine(_zoom);
    if (!IsActiveAndEnabled()) return;
    _zoom = StartCoroutine(IeZoom(gameObject(), curve, _defaultScale));
}

}  // namespace Ui
