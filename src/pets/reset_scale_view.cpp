/*
 * Negates the local x scale whenever the world x scale is negative, undoing a mirroring inherited
 * from a parent.
 */
#include "pets/reset_scale_view.h"

namespace Pet {

using Platform::Vector3;

void ResetScaleView::Fix() {
    const Vector3 world = gameObject()->LossyScale();
    if (world.x < 0) {
        const Vector3 s = gameObject()->LocalScale();
        gameObject()->SetLocalScale({-s.x, s.y, s.z});
    }
}

}  // namespace Pet
