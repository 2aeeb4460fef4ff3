/*
 * Holds the one ad client in a static slot and hands it out through Get and Shared. When the slot
 * is empty, Shared fills it with a client built from the do-nothing classes below, so callers get
 * an object they can use without a null check. Set swaps the slot and clears the fallback flag,
 * and Installed reads both to tell a client that was set from the filler. The slot has no lock.
 */
#include "platform/ads_service.h"

#include "platform/log.h"

namespace Platform::Ads {

namespace {

// What the game gets when nobody installed a client: advertisements that never load, so every
// offer stays unavailable and nothing is shown.
class NoBanner final : public IBannerView {
  public:
    void LoadAd(const AdRequest&) override {}
    void Show() override {}
    void Hide() override {}
    void Destroy() override {}
    float GetHeightInPixels() const override { return 0; }
};

class NoInterstitial final : public IInterstitialAd {
  public:
    void LoadAd(const AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
    void Destroy() override {}
};

class NoRewarded final : public IRewardedAd {
  public:
    void LoadAd(const AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
    void Destroy() override {}
};

class NoAdsService final : public IAdsService {
  public:
    void Initialize(std::function<void(const InitializationStatus&)> onComplete) override {
        // Answers before returning, on the caller's own thread.
        if (onComplete) onComplete({"No ad service installed"});
    }
    // Banners that never load need no room on the screen.
    AdSize AdaptiveBannerSize(int) override { return {0, 0}; }
    std::shared_ptr<IBannerView> CreateBanner(const std::string&, AdSize, AdPosition) override {
        return std::make_shared<NoBanner>();
    }
    std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string&) override {
        return std::make_shared<NoInterstitial>();
    }
    std::shared_ptr<IRewardedAd> CreateRewarded(const std::string&) override {
        return std::make_shared<NoRewarded>();
    }
};

bool g_fallback = false;

// A function-local static is built on first use, so Set may run during another file's static
// initialization.
std::shared_ptr<IAdsService>& Current() {
    static std::shared_ptr<IAdsService> service;
    return service;
}

}  // namespace

std::shared_ptr<IAdsService> AdsService::Shared() {
    auto& s = Current();
    if (!s) {
        Log::Warning("No ad service installed; advertisements never load");
        s = std::make_shared<NoAdsService>();
        g_fallback = true;
    }
    return s;
}

bool AdsService::Installed() {
    return Current() && !g_fallback;
}

// The slot keeps the object alive after the temporary pointer is gone, so the reference holds
// until the next Set; keep the pointer from Shared to outlast that.
IAdsService& AdsService::Get() {
    return *Shared();
}

void AdsService::Set(std::shared_ptr<IAdsService> service) {
    Current() = std::move(service);
    g_fallback = false;
}

}  // namespace Platform::Ads
