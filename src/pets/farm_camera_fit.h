#pragma once
// The farm camera on every window shape: the floor's width fills the screen unless that leaves
// the band from under the pets to above the nest taller than the screen; then the band's height
// sets the size, the floor stretches to the view's sides and the pets' walking range keeps its
// margin from the screen's left edge.
#include "platform/camera.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace Pet {

class FarmCameraFit {
  public:
    // The band of the meadow (world y, local to the farm) that every window shape keeps in view:
    // from under the lowest pets to above the nest with room for the buttons over it. Tall
    // screens fit the floor's width and see more sky and grass; wide ones fit this band and see
    // more of the meadow's sides.
    float keepInViewBottom = -10;
    float keepInViewTop = 5;

    // Half the visible width, and the screen's left and right edges at the camera's height.
    static float HalfWidth(const Platform::Camera* cam);
    static Platform::Vector3 LeftEdge(const Platform::Camera* cam);
    static Platform::Vector3 RightEdge(const Platform::Camera* cam);

    // The window's shape changed since the last fit.
    bool Stale(const Platform::Camera* cam) const { return cam && cam->Aspect() != _fittedAspect; }
    // Fits cam, stretches floor and moves minPetAnchor (when there is one); false when nothing
    // could be fitted (no camera, no floor, an empty window). bandBottom/bandTop: the band of
    // world y (local to the farm) every shape keeps in view.
    bool Fit(Platform::Camera* cam, Platform::SpriteRenderer* floor, Platform::GameObject* minPetAnchor,
             float bandBottom, float bandTop);
    // The same with the band above.
    bool Fit(Platform::Camera* cam, Platform::SpriteRenderer* floor, Platform::GameObject* minPetAnchor) {
        return Fit(cam, floor, minPetAnchor, keepInViewBottom, keepInViewTop);
    }

  private:
    float _fittedAspect = 0;
    // The floor's and the walking range's own measures, before a fit stretched or moved them.
    Platform::Vector2 _floorDesignSize{};
    float _petMinDesignX = 0;
};

}  // namespace Pet
