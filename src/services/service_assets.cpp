/*
 * Creates the shared ad and analytics assets and the scene objects that connect them.
 * CreateServiceAssets looks assets up by name before making them; its result is handed to
 * CreateServiceObjects, which hangs components on two new children of the given parent. Unlike the
 * assets, these children are made anew at each call.
 */
#include "services/service_assets.h"

namespace Services {

namespace {
template <typename T>
T* FindOrCreate(const char* name) {
    if (T* existing = Platform::Assets::Find<T>(name)) return existing;
    return Platform::Assets::Create<T>(name);
}
}  // namespace

ServiceAssets CreateServiceAssets() {
    ServiceAssets out;
    // Has to be asked before FindOrCreate, after which the asset exists in any case. Settings are
    // written only to a new asset, so changes made since then survive a second call.
    const bool fresh = Platform::Assets::Find<AdsManager::AdsManager>("AdsManager") == nullptr;
    out.adsManager = FindOrCreate<AdsManager::AdsManager>("AdsManager");
    if (fresh) {
        out.adsManager->enableAds = true;
        out.adsManager->bannerPosition = static_cast<int>(Platform::Ads::AdPosition::Bottom);
        out.adsManager->androidBannerId = "tile-meadow/banner-main";
        out.adsManager->androidInterstitialId = "tile-meadow/interstitial-next-level";
        out.adsManager->androidRewardId = "tile-meadow/rewarded-offers";
    }
    out.adsController = FindOrCreate<AdsManager::AdsController>("AdsController");
    out.adsController->adsManager = out.adsManager;
    out.analyticController = FindOrCreate<Analytics::AnalyticController>("AnalyticController");
    return out;
}

ServiceObjects CreateServiceObjects(Platform::GameObject& parent, const ServiceAssets& assets,
                                    Platform::Object* dataStore) {
    ServiceObjects out;
    // Each object is wired while inactive, so it wakes with its fields set.
    Platform::GameObject* init = parent.CreateChild("AnalyticsInitialization");
    init->SetActive(false);
    out.analyticsInitialization = init->AddComponent<Analytics::AnalyticsInitialization>();
    // The listener goes on before the object is activated, so a notice raised while it wakes
    // already reaches Setup. Without a controller the event simply gets no listener here.
    if (assets.analyticController)
        out.analyticsInitialization->onInitialized.AddListener(assets.analyticController,
                                                               &Analytics::AnalyticController::Setup);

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
