/*
 * Checks that the service assets are built once and shared, and that scene objects made from them
 * drive analytics. A second creation call returns the same manager and analytics controller, with
 * later changes kept. The scene test depends on order: a frame issues the dependency check, the
 * test answers it through the fake, and another frame passes before the controller is expected to
 * be set up and ad events to be reported and counted.
 */
#include "services/service_assets.h"

#include <gtest/gtest.h>

#include "platform/app.h"
#include "services/fakes.h"

namespace {

class ServiceAssetsTest : public ServicesTesting::ServicesTest {
  protected:
    // Undoes the debug-build switch of the second test, which is application-wide state.
    ~ServiceAssetsTest() override { Platform::Application::Reset(); }
};

TEST_F(ServiceAssetsTest, AssetsAreMadeOnceAndWiredTogether) {
    const Services::ServiceAssets a = Services::CreateServiceAssets();
    ASSERT_NE(a.adsManager, nullptr);
    ASSERT_NE(a.adsController, nullptr);
    ASSERT_NE(a.analyticController, nullptr);
    EXPECT_EQ(a.adsController->adsManager.Get(), a.adsManager);
    EXPECT_TRUE(a.adsManager->enableAds);
    EXPECT_FALSE(a.adsManager->RewardId().empty());
    a.adsManager->enableAds = false;  // a change made after start-up stays
    const Services::ServiceAssets again = Services::CreateServiceAssets();
    EXPECT_EQ(again.adsManager, a.adsManager);
    EXPECT_EQ(again.analyticController, a.analyticController);
    EXPECT_FALSE(again.adsManager->enableAds);
}

// Scene objects made for the content code: the analytics check sets the controller up, and
// ad openings are counted into the given store and reported.
TEST_F(ServiceAssetsTest, ServiceObjectsStartAnalyticsAndCountOpenings) {
    Platform::Application::SetDebugBuild(false);
    const Services::ServiceAssets a = Services::CreateServiceAssets();
    auto* store = Platform::Assets::Create<ServicesTesting::MemoryStore>("Store");
    Platform::GameObject* root = scene().CreateObject("Services");
    const Services::ServiceObjects o = Services::CreateServiceObjects(*root, a, store);
    ASSERT_NE(o.analyticsInitialization, nullptr);
    Frames(1);
    // The fake holds the callback back, so the test decides when the check is answered.
    ASSERT_TRUE(analytics->pending);
    analytics->pending(Platform::Analytics::DependencyStatus::Available);
    Frames(1);
    EXPECT_EQ(Analytics::AnalyticController::Instance(), a.analyticController);

    a.adsManager->OnRewardOpen.Invoke();
    a.adsManager->OnAdsClicked.Invoke();
    // One opening yields two events, the plain one and one numbered with the running count.
    EXPECT_EQ(analytics->Names(), (std::vector<std::string>{"app_open", "user_opened_reward",
                                                            "user_opened_reward_1", "user_clicked_to_ad"}));
    EXPECT_EQ(store->data.GetData<std::int32_t>("RewardOpenedCount", 0), 1);
}

}  // namespace
