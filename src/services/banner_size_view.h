#pragma once
// The room the ad banner takes at the bottom of the screen: a placeholder that sits on the banner
// area's top edge, so the interface anchored to it (and with it the free area the level is laid
// out in) leaves the banner uncovered, and the announcement that the banner's height changed.
#include "platform/camera.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "services/ads_manager.h"

namespace AdsManager {

// Lets the level progression hear of banner changes reported by a view elsewhere.
class BannerSizeViewEventObject : public Platform::DataAsset {
  public:
    Platform::Event<> OnUpdated;
    void TriggerOnUpdated() { OnUpdated.Invoke(); }
};

// Keeps a placeholder on the top edge of the banner area at the bottom of the screen and reports
// when the banner's height changes (until a banner has loaded).
class BannerSizeView : public Platform::Component {
    TM_COMPONENT(BannerSizeView)
  public:
    Platform::InterfaceObject<IAdsManager> adsManager;
    Platform::Ref<Platform::GameObject> bannerPlaceHolder;
    Platform::EventSlot<> onViewUpdated;

    void Setup(Platform::Camera* cam);
    void RefreshView();
    // The banner's room in pixels as the ad service reports it (known before any banner has
    // loaded when the service can tell); 0 without advertisements.
    float GetBannerHeight() const;
    static float ScreenDistanceToWorldDistance(const Platform::Camera& cam, float screenDistance);
    Platform::Camera* Cam() const { return _cam.Get(); }

  private:
    void UpdateView(Platform::Camera& cam);
    Platform::Task IeUpdateView();
    Platform::Ref<Platform::Camera> _cam;
    Platform::TaskHandle _task;
};

}  // namespace AdsManager
