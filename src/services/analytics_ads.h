#pragma once
// Turns ad events into analytics events: openings of rewarded advertisements (with a running
// count kept on the device) and ad clicks.
#include <cstdint>

#include "persistence/data_storage.h"
#include "persistence/saved_data_object.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "services/ads_manager.h"

namespace Analytics {

class AnalyticsAds : public Platform::Component {
    TM_COMPONENT(AnalyticsAds)
  public:
    static constexpr const char* kRewardOpenedCountKey = "RewardOpenedCount";
    // Openings from the first up to this one also send the numbered event.
    static constexpr std::int32_t kNumberedOpenings = 10;

    Platform::InterfaceObject<AdsManager::IAdsManager> adsManager;
    Platform::InterfaceObject<DataManager::IDataStorage> dataStore;

    // How many rewarded advertisements have opened on this device, ever.
    std::int32_t RewardOpenedCount() const;
    void SetRewardOpenedCount(std::int32_t count);

    void OnEnable() override;
    void OnDisable() override;
    void RewardAdsOpened();

  private:
    Platform::Subscription _subscription;
};

class AnalyticsAdClick : public Platform::Component {
    TM_COMPONENT(AnalyticsAdClick)
  public:
    Platform::Ref<AdsManager::AdsManager> adsManager;

    void OnEnable() override;
    void OnDisable() override;
    void AdsManagerOnOnAdsClicked();

  private:
    Platform::Subscription _subscription;
};

}  // namespace Analytics
