/*
 * Converts points between world, viewport and screen space for an orthographic view, and finds the
 * camera in use. The screen size is shared by all cameras through two globals, and world/screen
 * conversions pass through viewport space. OnEnable() appends a camera to a shared list and
 * OnDisable() removes it; Main() scans that list in order.
 */
#include "platform/camera.h"

#include <algorithm>
#include <vector>

namespace Platform {
namespace {
int g_width = 720;
int g_height = 1280;
std::vector<WeakRef>& Cameras() {
    static std::vector<WeakRef> list;
    return list;
}
}  // namespace

void Camera::SetScreenSize(int width, int height) {
    // Sizes below 1 become 1, which keeps the divisions in Aspect() and ScreenToViewportPoint()
    // defined.
    g_width = std::max(1, width);
    g_height = std::max(1, height);
}
int Camera::ScreenWidth() {
    return g_width;
}
int Camera::ScreenHeight() {
    return g_height;
}

float Camera::Aspect() const {
    return static_cast<float>(g_width) / static_cast<float>(g_height);
}

Vector3 Camera::WorldToViewportPoint(Vector3 w) const {
    const Vector3 c = Position();
    // With orthographicSize 5 on a 720 x 1280 screen, hw is 2.8125, so a point 2.8125 to the right
    // of the camera gets viewport x = 1.
    const float hw = HalfWidth(), hh = orthographicSize;
    return {(w.x - c.x + hw) / (2 * hw), (w.y - c.y + hh) / (2 * hh), w.z - c.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    const Vector3 c = Position();
    const float hw = HalfWidth(), hh = orthographicSize;
    return {c.x - hw + v.x * 2 * hw, c.y - hh + v.y * 2 * hh, c.z + v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    return {s.x / static_cast<float>(g_width), s.y / static_cast<float>(g_height), s.z};
}
Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    return {v.x * static_cast<float>(g_width), v.y * static_cast<float>(g_height), v.z};
}
Vector3 Camera::WorldToScreenPoint(Vector3 w) const {
    return ViewportToScreenPoint(WorldToViewportPoint(w));
}
Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

Camera* Camera::Main() {
    auto& l = Cameras();
    std::erase_if(l, [](const WeakRef& r) { return !r.Alive(); });
    for (auto& r : l)
        if (auto* c = dynamic_cast<Camera*>(r.Get()); c && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

void Camera::OnEnable() {
    Cameras().emplace_back(this);
}
void Camera::OnDisable() {
    std::erase_if(Cameras(), [this](const WeakRef& r) { return r.Get() == this; });
}

}  // namespace Platform
