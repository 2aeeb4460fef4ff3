// The game installs its local stand-ins itself, and only where nothing else is installed.
#include <gtest/gtest.h>

#include <memory>

#include "services/fakes.h"
#include "services/standins/install.h"
#include "services/standins/local_ads.h"
#include "services/standins/local_analytics.h"

namespace {

using Services::Standins::LocalAdsService;
using Services::Standins::LocalAnalyticsSink;

class StandinsInstallTest : public ServicesTesting::ServicesTest {};

TEST_F(StandinsInstallTest, InstallsTheStandinsWhereMissingAndKeepsAClientAlreadyThere) {
    // The fixture installed fakes: they stay.
    Services::Standins::InstallWhereMissing();
    EXPECT_EQ(&Platform::Ads::AdsService::Get(), ads.get());
    EXPECT_EQ(&Platform::Analytics::AnalyticsService::Get(), analytics.get());

    // With nothing installed (or only the platform's fallback in use) the stand-ins go in, the
    // ad provider with the default load failure rate.
    const double before = LocalAdsService::DefaultFailRate();
    LocalAdsService::SetDefaultFailRate(0.25);
    Platform::Ads::AdsService::Set(nullptr);
    Platform::Analytics::AnalyticsService::Set(nullptr);
    Platform::Ads::AdsService::Get();  // the never-loading fallback
    Services::Standins::InstallWhereMissing();
    auto* local = dynamic_cast<LocalAdsService*>(&Platform::Ads::AdsService::Get());
    ASSERT_NE(local, nullptr);
    EXPECT_DOUBLE_EQ(local->FailRate(), 0.25);
    EXPECT_NE(dynamic_cast<LocalAnalyticsSink*>(&Platform::Analytics::AnalyticsService::Get()), nullptr);
    EXPECT_TRUE(Platform::Ads::AdsService::Installed());
    LocalAdsService::SetDefaultFailRate(before);
}

}  // namespace
