#pragma once
// An orthographic camera looking along +z, with world <-> viewport <-> screen conversions.
// Viewport coordinates run 0..1 from the bottom left; screen coordinates are pixels from
// the bottom left, as pointer positions are reported to the game.
#include "platform/math.h"
#include "platform/object.h"

namespace Platform {

class Camera : public Component {
    TM_COMPONENT(Camera)
  public:
    float orthographicSize = 5;  // half the visible height in world units
    Color backgroundColor{0.55f, 0.8f, 0.95f, 1};

    // The screen the camera draws to; the backend keeps it up to date.
    static void SetScreenSize(int width, int height);
    static int ScreenWidth();
    static int ScreenHeight();

    float Aspect() const;
    float HalfWidth() const { return orthographicSize * Aspect(); }
    int PixelWidth() const { return ScreenWidth(); }
    int PixelHeight() const { return ScreenHeight(); }

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;

    // The camera tagged as main: the first registered that is still alive and active.
    static Camera* Main();
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Platform
