#pragma once
// The data assets of the ad and analytics services, and the scene objects that start them
// and turn ad events into analytics, for the content code to create and wire.
#include "persistence/data_storage.h"
#include "platform/object.h"
#include "services/ads_controller.h"
#include "services/ads_manager.h"
#include "services/analytic_controller.h"
#include "services/analytics_ads.h"

namespace Services {

struct ServiceAssets {
    AdsManager::AdsManager* adsManager = nullptr;
    AdsManager::AdsController* adsController = nullptr;
    Analytics::AnalyticController* analyticController = nullptr;
};

// Creates (once per run) "AdsManager", "AdsController" and "AnalyticController" with the
// game's ad unit ids; a second call finds the existing ones.
ServiceAssets CreateServiceAssets();

struct ServiceObjects {
    Analytics::AnalyticsInitialization* analyticsInitialization = nullptr;
    Analytics::AnalyticsAds* analyticsAds = nullptr;
    Analytics::AnalyticsAdClick* analyticsAdClick = nullptr;
};

// Adds under `parent` the objects that start analytics (their check raises Setup) and count
// ad openings and clicks. `dataStore` keeps "RewardOpenedCount". Starting the ads is left to
// a start-up event: wire it to AdsController::Init.
ServiceObjects CreateServiceObjects(Platform::GameObject& parent, const ServiceAssets& assets,
                                    Platform::Object* dataStore);

}  // namespace Services
