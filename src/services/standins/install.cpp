/*
 * Fills the ad slot and the analytics slot independently, each only while it is empty, so either
 * may already hold a client of the caller's own.
 */
#include "services/standins/install.h"

#include <memory>

#include "services/standins/local_ads.h"
#include "services/standins/local_analytics.h"

namespace Services::Standins {

void InstallWhereMissing() {
    if (!Platform::Ads::AdsService::Installed()) {
        LocalAdsService::Options options;
        // Read once, here: a default changed later does not reach this service.
        options.failRate = LocalAdsService::DefaultFailRate();
        options.mode = LocalAdsService::DefaultMode();
        Platform::Ads::AdsService::Set(LocalAdsService::Create(options));
    }
    if (!Platform::Analytics::AnalyticsService::Installed())
        Platform::Analytics::AnalyticsService::Set(std::make_shared<LocalAnalyticsSink>());
}

}  // namespace Services::Standins
