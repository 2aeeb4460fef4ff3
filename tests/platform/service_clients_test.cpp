// The outside-service clients without anything installed: the platform makes no stand-in of its
// own; it warns and answers with a client that never loads advertisements and drops events.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ads_service.h"
#include "platform/analytics_service.h"
#include "support/test_world.h"

using namespace Platform;

namespace {

// The installed clients are global state, so both slots are emptied before each test and again
// afterwards; a client left by another test would hide the fallback, and one left here would leak
// onward.
class ServiceClientsTest : public TestSupport::WorldTest {
  protected:
    ServiceClientsTest() {
        Ads::AdsService::Set(nullptr);
        Analytics::AnalyticsService::Set(nullptr);
    }
    ~ServiceClientsTest() override {
        Ads::AdsService::Set(nullptr);
        Analytics::AnalyticsService::Set(nullptr);
    }
};

TEST_F(ServiceClientsTest, WithoutAnInstalledClientAdsNeverLoadAndEventsGoNowhere) {
    EXPECT_FALSE(Ads::AdsService::Installed());
    // Asking for the service is what logs the warning and yields the fallback, so the log is
    // checked after this call.
    Ads::IAdsService& ads = Ads::AdsService::Get();
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "No ad service installed; advertisements never load"));
    EXPECT_FALSE(Ads::AdsService::Installed()) << "the fallback does not count as installed";
    int initialised = 0;
    ads.Initialize([&](const Ads::InitializationStatus&) { ++initialised; });
    EXPECT_EQ(initialised, 1) << "the game's start-up still hears back";
    auto rewarded = ads.CreateRewarded("reward");
    ASSERT_NE(rewarded, nullptr);
    int loaded = 0;
    // Attached before LoadAd, so that even an event raised during the call itself would be
    // counted.
    rewarded->OnAdLoaded.Add([&] { ++loaded; });
    rewarded->LoadAd({});
    rewarded->Show();
    EXPECT_FALSE(rewarded->IsLoaded());
    EXPECT_EQ(loaded, 0);
    ASSERT_NE(ads.CreateBanner("banner", {}, Ads::AdPosition::Bottom), nullptr);
    // The banner is a real object that takes up no height, so callers get a usable pointer and a
    // layout value of 0.
    EXPECT_EQ(ads.CreateBanner("banner", {}, Ads::AdPosition::Bottom)->GetHeightInPixels(), 0);
    EXPECT_FALSE(ads.Showing());
    EXPECT_EQ(ads.CloseButton(), nullptr);

    EXPECT_FALSE(Analytics::AnalyticsService::Installed());
    Analytics::IAnalyticsService& analytics = Analytics::AnalyticsService::Get();
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "No analytics service installed; events are dropped"));
    // Starts at the opposite of the expected answer; the check passes only if the callback really
    // runs and reports Missing.
    Analytics::DependencyStatus status = Analytics::DependencyStatus::Available;
    analytics.CheckAndFixDependencies([&](Analytics::DependencyStatus s) { status = s; });
    EXPECT_EQ(status, Analytics::DependencyStatus::Missing);
    analytics.LogEvent("level_passed", {});  // dropped, no crash
}

}  // namespace
