/*
 * Sizes an orthographic camera to a reference area of the world, blending between fitting its
 * width and its height.
 */
#include "puzzle/camera_fit.h"

#include "platform/log.h"

namespace GameComponents {

float FitOrthographicSize(Platform::Vector2 reference, float aspect, float match) {
    const float t = Platform::Clamp01(match);
    const float byWidth = reference.x / aspect;
    // The size is half the view height. For a 10 by 16 reference at aspect 0.5, byWidth is 20, so
    // match 0 gives 10, 0.5 gives 9 and 1 gives 8.
    return (byWidth + (reference.y - byWidth) * t) / 2;
}

void CameraFixAspect::Fit() {
    Platform::Camera* c = cam.Get();
    if (!c) {
        Platform::Log::ErrorCtx(this, "Camera is Null!");
        return;
    }
    c->orthographicSize = FitOrthographicSize(referenceWorldSize, c->Aspect(), match);
    // Raised after the size is set, so listeners read the new view.
    OnFit.Invoke();
    onFit.Invoke();
}

}  // namespace GameComponents
