#include "platform/ads_service.h"

#include "platform/standins/local_ads.h"

namespace Platform::Ads {

namespace {
std::shared_ptr<IAdsService>& Current() {
    static std::shared_ptr<IAdsService> service;
    return service;
}
}  // namespace

std::shared_ptr<IAdsService> AdsService::Shared() {
    auto& s = Current();
    if (!s) {
        Standins::LocalAdsService::Options options;
        options.failRate = Standins::LocalAdsService::DefaultFailRate();
        s = Standins::LocalAdsService::Create(options);
    }
    return s;
}

IAdsService& AdsService::Get() {
    return *Shared();
}

void AdsService::Set(std::shared_ptr<IAdsService> service) {
    Current() = std::move(service);
}

}  // namespace Platform::Ads
