/*
 * Sizes an orthographic camera to the floor's width and a band of heights, then stretches the
 * floor and shifts the pets' left limit to suit. Fit measures the floor and the anchor before it
 * first changes them and works from those measures afterwards, so repeated fits do not add up. A
 * successful fit records the aspect that Stale compares with the camera's.
 */
#include "pets/farm_camera_fit.h"

#include <algorithm>
#include <cmath>

namespace Pet {

using Platform::Vector3;

float FarmCameraFit::HalfWidth(const Platform::Camera* cam) {
    return cam ? cam->Aspect() * cam->orthographicSize : 0.0f;
}

Vector3 FarmCameraFit::LeftEdge(const Platform::Camera* cam) {
    const Vector3 c = cam ? cam->gameObject()->Position() : Vector3{};
    return {c.x - HalfWidth(cam), c.y, c.z};
}

Vector3 FarmCameraFit::RightEdge(const Platform::Camera* cam) {
    const Vector3 c = cam ? cam->gameObject()->Position() : Vector3{};
    return {c.x + HalfWidth(cam), c.y, c.z};
}

bool FarmCameraFit::Fit(Platform::Camera* cam, Platform::SpriteRenderer* floor,
                        Platform::GameObject* minPetAnchor, float bandBottom, float bandTop) {
    if (!cam || !floor) return false;
    const float aspect = cam->Aspect();
    if (aspect <= 0) return false;
    if (_floorDesignSize.x <= 0) {
        _floorDesignSize = floor->size;
        if (minPetAnchor) _petMinDesignX = minPetAnchor->LocalPosition().x;
    }
    Platform::GameObject* camObject = cam->gameObject();
    Platform::GameObject* floorObject = floor->gameObject();
    const float band = std::max(0.0f, bandTop - bandBottom);
    // Half the view's height: a floor 20 wide and a band of 15 give 20 at aspect 0.5, and 7.5
    // rather than 5 at aspect 2.
    const float size = std::max(_floorDesignSize.x / aspect * 0.5f, band * 0.5f);
    cam->orthographicSize = size;
    const float floorY = floorObject->LocalPosition().y;
    const float lowest = bandTop - size, highest = bandBottom + size;
    // Between lowest and highest the whole band is in view. Min and max keep clamp's bounds in
    // order even when bandTop lies under bandBottom.
    const float camY = std::clamp(floorY, std::min(lowest, highest), std::max(lowest, highest));
    const Vector3 c = camObject->LocalPosition();
    camObject->SetLocalPosition({c.x, camY, c.z});
    // The floor stretches to the edges of a view larger than it (as the puzzle's meadow does), so
    // its fence and grass stay where the pets walk.
    const float halfWidth = size * aspect;
    const float floorX = floorObject->LocalPosition().x;
    floor->size = {std::max(_floorDesignSize.x, 2 * (std::abs(c.x - floorX) + halfWidth)),
                   std::max(_floorDesignSize.y, 2 * (std::abs(camY - floorY) + size))};
    if (minPetAnchor) {
        const float margin = _petMinDesignX - (floorX - _floorDesignSize.x * 0.5f);
        const Vector3 a = minPetAnchor->LocalPosition();
        minPetAnchor->SetLocalPosition({std::min(_petMinDesignX, c.x - halfWidth + margin), a.y, a.z});
    }
    _fittedAspect = aspect;
    return true;
}

}  // namespace Pet
