/*
 * Places a holder on the top edge of the banner's room in world space and follows changes of that
 * room. Setup starts a watch that compares the height once a second; a move of more than a pixel
 * goes through RefreshView, which places the holder before telling listeners.
 */
#include "services/banner_size_view.h"

#include <cmath>

#include "platform/log.h"

namespace AdsManager {

using Platform::Log;
using Platform::Vector3;

void BannerSizeView::Setup(Platform::Camera* cam) {
    _cam = cam;
    if (cam) UpdateView(*cam);
    // Ends the watch of an earlier Setup, so two never run side by side.
    StopCoroutine(_task);
    _task = StartCoroutine(IeUpdateView());
}

float BannerSizeView::GetBannerHeight() const {
    IAdsManager* ads = adsManager.TryValue();
    return ads ? ads->GetBannerRoomInPixels() : 0.0f;
}

float BannerSizeView::ScreenDistanceToWorldDistance(const Platform::Camera& cam, float d) {
    // Subtracting the world position of pixel 0 cancels the camera's own position and leaves a
    // pure length.
    return cam.ScreenToWorldPoint({0, d, 0}).y - cam.ScreenToWorldPoint({0, 0, 0}).y;
}

void BannerSizeView::UpdateView(Platform::Camera& cam) {
    Platform::GameObject* holder = bannerPlaceHolder.Get();
    if (!holder) return;
    const Vector3 c = cam.gameObject()->Position();
    const float h = ScreenDistanceToWorldDistance(cam, GetBannerHeight());
    // orthographicSize is half the view's height: with the camera at y 0, size 5 and h 1, the
    // holder sits at y -4.
    holder->SetPosition({c.x, c.y - cam.orthographicSize + h, 0});
}

void BannerSizeView::RefreshView() {
    Platform::Camera* cam = _cam.Get();
    if (!cam) {
        Log::WarningCtx(this, "Cannot Find Camera To Update View");
        return;
    }
    UpdateView(*cam);
    onViewUpdated.Invoke();
}

Platform::Task BannerSizeView::IeUpdateView() {
    float remembered = GetBannerHeight();
    for (;;) {
        const float now = GetBannerHeight();
        if (std::fabs(now - remembered) > 1) {
            remembered = now;
            RefreshView();
            if (now > 1) co_return;
        }
        // A loaded banner keeps its height: once the room it takes is its own, nothing more can
        // move the placeholder, and the watch would only wake an idle game every second.
        if (IAdsManager* ads = adsManager.TryValue();
            ads && ads->GetBannerHeightInPixels() > 1 && std::fabs(ads->GetBannerHeightInPixels() - now) <= 1)
            co_return;
        co_await Platform::WaitSeconds(1);
    }
}

}  // namespace AdsManager
