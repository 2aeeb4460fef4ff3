/*
 * Two components that listen to the ad service while enabled and turn its notices into named
 * analytics events. A rewarded opening first raises a stored counter, then sends the general event
 * and, for early openings, a numbered one. A click sends a single event and keeps no count.
 */
#include "services/analytics_ads.h"

#include <exception>

#include "platform/log.h"
#include "platform/wiring.h"
#include "services/analytic_controller.h"

namespace Analytics {

// ---------------------------------------------------------------- AnalyticsAds
std::int32_t AnalyticsAds::RewardOpenedCount() const {
    DataManager::IDataStorage* store = dataStore.Value();
    if (!store) return 0;
    return store->GetData<std::int32_t>(kRewardOpenedCountKey, 0);
}

void AnalyticsAds::SetRewardOpenedCount(std::int32_t count) {
    if (DataManager::IDataStorage* store = dataStore.Value()) store->SetData(kRewardOpenedCountKey, count);
}

void AnalyticsAds::OnEnable() {
    // Dropped before the lookup, so a return without an ad service leaves no earlier listener
    // behind.
    _subscription.Reset();
    AdsManager::IAdsManager* ads = adsManager.Value();
    if (!ads) return;
    _subscription = ads->OnRewardOpen.SubscribeScoped(this, [this] { RewardAdsOpened(); });
}

void AnalyticsAds::OnDisable() {
    _subscription.Reset();
}

void AnalyticsAds::RewardAdsOpened() {
    std::int32_t count = 0;
    bool counted = false;
    try {
        count = DataManager::SaturatingAdd(RewardOpenedCount(), 1);
        SetRewardOpenedCount(count);
        // SetRewardOpenedCount quietly skips a missing store, and the count read without one is 0.
        // Unchecked, every such opening would be numbered 1.
        counted = dataStore.TryValue() != nullptr;
    } catch (const std::exception& e) {
        // Whatever goes wrong with the count, the opening is still reported.
        Platform::Log::ErrorCtx(this, "Cannot count the rewarded ad opening ({0}): {1}",
                                kRewardOpenedCountKey, e.what());
    }
    AnalyticControllerExtension::LogRewardOpened();
    // The 10th opening still sends its numbered event; the 11th sends only the general one.
    if (counted && count <= kNumberedOpenings) AnalyticControllerExtension::LogRewardOpened(count);
}

// ---------------------------------------------------------------- AnalyticsAdClick
void AnalyticsAdClick::OnEnable() {
    _subscription.Reset();
    AdsManager::AdsManager* ads = adsManager.Get();
    if (!ads) {
        Platform::MissingReference(this, "adsManager");
        return;
    }
    _subscription = ads->OnAdsClicked.SubscribeScoped(this, [this] { AdsManagerOnOnAdsClicked(); });
}

void AnalyticsAdClick::OnDisable() {
    _subscription.Reset();
}

void AnalyticsAdClick::AdsManagerOnOnAdsClicked() {
    AnalyticControllerExtension::LogClickedToAd();
}

}  // namespace Analytics
