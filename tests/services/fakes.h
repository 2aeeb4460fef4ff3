/*
 * Stands in for the ad and analytics services by recording requests in public fields and leaving
 * most replies to the test. ServicesTest installs one fake of each kind before a test body runs
 * and removes them afterwards. Each advertisement created is both returned to the caller and kept
 * in a list, so a test can raise its events even after the game has replaced it. Creations of all
 * formats also go into one list stamped with game time, from which order and spacing are measured.
 */
#pragma once
// Scripted outside services for the ad and analytics tests: the test decides when each notice
// arrives (and on which thread), and reads back what the game asked for.
#include <memory>
#include <string>
#include <vector>

#include "persistence/data_dict.h"
#include "persistence/data_storage.h"
#include "platform/ads_service.h"
#include "platform/analytics_service.h"
#include "platform/main_thread.h"
#include "platform/object.h"
#include "platform/time.h"
#include "support/memory_store.h"
#include "support/test_world.h"

namespace ServicesTesting {

namespace Ads = Platform::Ads;

// Starts out visible, so a test that finds it hidden knows that Hide was called. Destroy only sets
// a flag, and the object can still be inspected afterwards.
struct FakeBanner : Ads::IBannerView {
    void LoadAd(const Ads::AdRequest&) override { ++loads; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void Destroy() override { destroyed = true; }
    float GetHeightInPixels() const override { return height; }
    int loads = 0;
    bool visible = true;
    bool destroyed = false;
    float height = 0;
};

// LoadAd only counts the request; the test sets the loaded flag and raises the notice itself. Show
// does not reset the flag.
struct FakeInterstitial : Ads::IInterstitialAd {
    void LoadAd(const Ads::AdRequest&) override { ++loads; }
    bool IsLoaded() const override { return loaded; }
    void Show() override { ++shows; }
    void Destroy() override { destroyed = true; }
    int loads = 0;
    int shows = 0;
    bool loaded = false;
    bool destroyed = false;
};

struct FakeRewarded : Ads::IRewardedAd {
    void LoadAd(const Ads::AdRequest&) override { ++loads; }
    bool IsLoaded() const override { return loaded; }
    // Counts the showing and raises nothing: opening, reward and close come from the test, in
    // whatever order it needs.
    void Show() override { ++shows; }
    void Destroy() override { destroyed = true; }
    // The network's side: report a load (the flag first, as a real client does).
    void Loaded() {
        loaded = true;
        OnAdLoaded.Raise();
    }
    int loads = 0;
    int shows = 0;
    bool loaded = false;
    bool destroyed = false;
};

struct Created {
    std::string kind;
    double gameTime;
};

class FakeAdsService : public Ads::IAdsService {
  public:
    void Initialize(std::function<void(const Ads::InitializationStatus&)> onComplete) override {
        ++initializations;
        // Completion is reported before Initialize returns, on the caller's thread. The check is
        // needed because calling an empty std::function throws.
        if (onComplete) onComplete({"fake ready"});
    }
    // This height is separate from FakeBanner's own height, which stays 0 until a test sets it.
    Ads::AdSize AdaptiveBannerSize(int widthPixels) override { return {widthPixels, 90}; }
    std::shared_ptr<Ads::IBannerView> CreateBanner(const std::string& unitId, Ads::AdSize size,
                                                   Ads::AdPosition position) override {
        auto b = std::make_shared<FakeBanner>();
        bannerSize = size;
        bannerPosition = position;
        bannerUnit = unitId;
        banners.push_back(b);
        created.push_back({"Banner", Platform::Time::GameTime()});
        return b;
    }
    std::shared_ptr<Ads::IInterstitialAd> CreateInterstitial(const std::string&) override {
        auto i = std::make_shared<FakeInterstitial>();
        interstitials.push_back(i);
        created.push_back({"Interstitial", Platform::Time::GameTime()});
        return i;
    }
    std::shared_ptr<Ads::IRewardedAd> CreateRewarded(const std::string& unitId) override {
        auto r = std::make_shared<FakeRewarded>();
        rewardUnit = unitId;
        rewarded.push_back(r);
        created.push_back({"Reward", Platform::Time::GameTime()});
        return r;
    }

    // Times are in order of request, so the last one belongs to the newest request of that kind.
    // Clearing the created list also forgets the earlier times.
    std::vector<double> TimesOf(const std::string& kind) const {
        std::vector<double> out;
        for (auto& c : created)
            if (c.kind == kind) out.push_back(c.gameTime);
        return out;
    }

    int initializations = 0;
    std::vector<Created> created;
    std::vector<std::shared_ptr<FakeBanner>> banners;
    std::vector<std::shared_ptr<FakeInterstitial>> interstitials;
    std::vector<std::shared_ptr<FakeRewarded>> rewarded;
    Ads::AdSize bannerSize;
    Ads::AdPosition bannerPosition = Ads::AdPosition::Top;
    std::string bannerUnit;
    std::string rewardUnit;
};

struct SentEvent {
    std::string name;
    std::vector<Platform::Analytics::Parameter> parameters;
};

class FakeAnalyticsService : public Platform::Analytics::IAnalyticsService {
  public:
    void CheckAndFixDependencies(std::function<void(Platform::Analytics::DependencyStatus)> done) override {
        // Keeps the callback without answering. Until the game asks, pending is empty, so testing
        // it tells whether the check has started; a second request would replace the first.
        pending = std::move(done);
    }
    std::string AppOpenEventName() const override { return "app_open"; }
    void LogEvent(const std::string& name,
                  const std::vector<Platform::Analytics::Parameter>& parameters) override {
        sent.push_back({name, parameters});
    }
    void SetUserProperty(const std::string& name, const std::string& value) override {
        properties.emplace_back(name, value);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& e : sent) out.push_back(e.name);
        return out;
    }

    std::function<void(Platform::Analytics::DependencyStatus)> pending;
    std::vector<SentEvent> sent;
    std::vector<std::pair<std::string, std::string>> properties;
};

using MemoryStore = TestSupport::MemoryStore;

// A world with the fake services installed and an empty hand-off queue.
class ServicesTest : public TestSupport::WorldTest {
  protected:
    // The queue and both service slots are reached through static functions and outlive a single
    // test, so work left from an earlier one is dropped first. The fakes are members and therefore
    // already exist when this body runs.
    ServicesTest() {
        Platform::MainThreadQueue::Clear();
        Platform::Ads::AdsService::Set(ads);
        Platform::Analytics::AnalyticsService::Set(analytics);
    }
    ~ServicesTest() override {
        Platform::Ads::AdsService::Set(nullptr);
        Platform::Analytics::AnalyticsService::Set(nullptr);
        // Drops notices still queued, since their callbacks may refer to objects of the test that
        // is ending.
        Platform::MainThreadQueue::Clear();
    }
    // Converts to whole frames at 60 per second. Adding 0.5 rounds to the nearest frame instead of
    // cutting down: 3.1 s gives about 186.5, hence 186 frames, even if the product falls slightly
    // below 186.
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

    std::shared_ptr<FakeAdsService> ads = std::make_shared<FakeAdsService>();
    std::shared_ptr<FakeAnalyticsService> analytics = std::make_shared<FakeAnalyticsService>();
};

}  // namespace ServicesTesting
