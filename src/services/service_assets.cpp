/*
 * Builds the ad and analytics assets of a run and the scene objects that work with them.
 * CreateServiceAssets makes the assets once and files the set under its own type, so a later call
 * hands back the same pointers. CreateServiceObjects takes such a set and hangs two child objects
 * under the parent; it keeps no record, so each call adds two more.
 */
#include "services/service_assets.h"

namespace Services {

namespace {
// The three assets of a run, found again by type: made once, never looked up by name.
struct ServiceAssetSet : Platform::DataAsset {
    ServiceAssets assets;
};
}  // namespace

ServiceAssets CreateServiceAssets() {
    // An existing set is returned as it stands: the settings below are not applied again, so
    // changes made to the assets since then survive.
    if (const ServiceAssetSet* made = Platform::Assets::Locate<ServiceAssetSet>()) return made->assets;
    ServiceAssets out;
    out.adsManager = Platform::Assets::Create<AdsManager::AdsManager>("AdsManager");
    out.adsManager->enableAds = true;
    out.adsManager->bannerPosition = static_cast<int>(Platform::Ads::AdPosition::Bottom);
    out.adsManager->androidBannerId = "tile-meadow/banner-main";
    out.adsManager->androidInterstitialId = "tile-meadow/interstitial-next-level";
    out.adsManager->androidRewardId = "tile-meadow/rewarded-offers";
    out.adsController = Platform::Assets::Create<AdsManager::AdsController>("AdsController");
    out.adsController->adsManager = out.adsManager;
    out.analyticController = Platform::Assets::Create<Analytics::AnalyticController>("AnalyticController");
    // Filed last, because this copies the pointers: one filled in afterwards would be absent from
    // later calls.
    Platform::Assets::Provide<ServiceAssetSet>()->assets = out;
    return out;
}

ServiceObjects CreateServiceObjects(Platform::GameObject& parent, const ServiceAssets& assets,
                                    Platform::Object* dataStore) {
    ServiceObjects out;
    // Each object is wired while inactive, so it wakes with its fields set.
    Platform::GameObject* init = parent.CreateChild("AnalyticsInitialization");
    init->SetActive(false);
    out.analyticsInitialization = init->AddComponent<Analytics::AnalyticsInitialization>();
    if (assets.analyticController)
        out.analyticsInitialization->onInitialized.AddListener(assets.analyticController,
                                                               &Analytics::AnalyticController::Setup);

    // Activated only after the listener is added, so a notice raised while the object wakes still
    // reaches Setup.
    init->SetActive(true);

    Platform::GameObject* stats = parent.CreateChild("AnalyticsAds");
    stats->SetActive(false);
    out.analyticsAds = stats->AddComponent<Analytics::AnalyticsAds>();
    out.analyticsAds->adsManager.objTarget = Platform::Ref<Platform::Object>(assets.adsManager);
    out.analyticsAds->dataStore.objTarget = Platform::Ref<Platform::Object>(dataStore);
    out.analyticsAdClick = stats->AddComponent<Analytics::AnalyticsAdClick>();
    out.analyticsAdClick->adsManager = assets.adsManager;
    stats->SetActive(true);
    return out;
}

}  // namespace Services
