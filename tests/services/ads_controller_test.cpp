/*
 * Drives the advertisement controller and its reward buttons against a fake ad service, raising
 * the provider's notices by hand and checking what reaches the game. The fixture wires one manager
 * into one controller; a test starts the ads, takes the newest fake rewarded advertisement and
 * raises its load, open, reward and close notices. Notices are handed over during frames, so
 * frames or seconds are run between raising one and checking its effect. Buttons write the slots
 * they fire into one shared list, whose contents and order the button tests compare.
 */
#include "services/ads_controller.h"

#include <gtest/gtest.h>

#include "services/fakes.h"
#include "support/wiring_slips.h"

namespace {

using ServicesTesting::FakeRewarded;

// GoogleTest builds a new fixture for each test, so the manager, the controller and the recorded
// slots never carry over from one test to the next.
class AdsControllerTest : public ServicesTesting::ServicesTest {
  protected:
    AdsControllerTest() {
        manager = Platform::Assets::Create<AdsManager::AdsManager>("AdsManager");
        controller = Platform::Assets::Create<AdsManager::AdsController>("AdsController");
        controller->adsManager = manager;
    }
    void StartAds() {
        controller->Init();
        // The manager's queue sends the banner, interstitial and rewarded requests at about 1, 2
        // and 3 s, so 3.1 s is just enough for the rewarded one to exist. With less, Reward()
        // would call back() on an empty list.
        Seconds(3.1);
        ASSERT_EQ(ads->rewarded.size(), 1u);
    }
    FakeRewarded& Reward() { return *ads->rewarded.back(); }

    // A reward button whose slots write what they hear into `slots`.
    AdsManager::ButtonReward* MakeButton() {
        Platform::GameObject* go = scene().CreateObject("ButtonReward");
        // Kept inactive while it is wired, because activation checks readiness at once and must
        // find the manager and the listeners in place. The caller activates it.
        go->SetActive(false);
        auto* b = go->AddComponent<AdsManager::ButtonReward>();
        b->adsManager = manager;
        // The recorder keeps only the label's pointer and the fixture, so both must outlive the
        // button; string literals do.
        auto record = [this](const char* what) {
            return std::function<void()>([this, what] { slots.push_back(what); });
        };
        b->onRewardNotReady.AddListener(record("not ready"));
        b->onRewardReady.AddListener(record("ready"));
        b->onRewardOpen.AddListener(record("open"));
        b->onRewardFailedOpen.AddListener(record("failed"));
        b->onRewardClosed.AddListener(record("closed"));
        b->onRewardSuccess.AddListener(record("success"));
        b->onRewardCancel.AddListener(record("cancel"));
        return b;
    }

    AdsManager::AdsManager* manager = nullptr;
    AdsManager::AdsController* controller = nullptr;
    std::vector<std::string> slots;
};

TEST_F(AdsControllerTest, InitStartsTheAdsAndKeepsTheBannerHidden) {
    // Asked for before the start, the banner would be due to show; Init takes that back, and the
    // banner created at about 1 s stays invisible.
    manager->ShowBanner();
    controller->Init();
    EXPECT_FALSE(manager->BannerShowing());
    Seconds(3.1);
    ASSERT_EQ(ads->banners.size(), 1u);
    EXPECT_FALSE(ads->banners.back()->visible);
    EXPECT_FALSE(controller->IsRewardReady());
    Reward().Loaded();
    Frames(1);
    EXPECT_TRUE(controller->IsRewardReady());
}

// Moving on never shows an interstitial, even a loaded one: the continuation runs at once.
TEST_F(AdsControllerTest, ShowInterstitialContinuesAtOnceWithoutShowing) {
    StartAds();
    ads->interstitials.back()->loaded = true;
    int continued = 0;
    controller->ShowInterstitial([&] { ++continued; });
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(ads->interstitials.back()->shows, 0);
    controller->ShowInterstitial(nullptr);  // no continuation given: nothing to run
}

TEST_F(AdsControllerTest, GetTimeIsTheGameTime) {
    Seconds(2);
    EXPECT_NEAR(controller->GetTime(), 2.0f, 1e-3f);
}

TEST_F(AdsControllerTest, ButtonSwitchesToReadyWhenARewardLoads) {
    StartAds();
    auto* button = MakeButton();
    button->gameObject()->SetActive(true);
    EXPECT_EQ(slots, std::vector<std::string>{"not ready"});
    Reward().Loaded();
    Frames(1);
    EXPECT_EQ(slots, (std::vector<std::string>{"not ready", "ready"}));

    // Inactive, it no longer listens; active again, it checks at once.
    button->gameObject()->SetActive(false);
    Reward().Loaded();
    Frames(1);
    EXPECT_EQ(slots.size(), 2u);
    button->gameObject()->SetActive(true);
    EXPECT_EQ(slots.back(), "ready");
}

TEST_F(AdsControllerTest, PressWithNothingLoadedFiresOnlyFailedOpen) {
    StartAds();
    auto* button = MakeButton();
    button->gameObject()->SetActive(true);
    // Drops the "not ready" recorded on activation, so that only the press is judged.
    slots.clear();
    button->ShowReward();
    EXPECT_EQ(slots, std::vector<std::string>{"failed"});
    Seconds(1);
    EXPECT_EQ(slots, std::vector<std::string>{"failed"});
}

struct ButtonCase {
    const char* name;
    bool earned;
    std::vector<std::string> expected;
};

class ButtonOutcomeTest : public AdsControllerTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonOutcomeTest, SlotsFollowTheShowing) {
    StartAds();
    Reward().Loaded();
    auto* button = MakeButton();
    button->gameObject()->SetActive(true);
    // Lets the loaded notice arrive before the list is cleared; otherwise "ready" could land among
    // the results.
    Frames(1);
    slots.clear();
    button->ShowReward();
    Reward().OnAdOpening.Raise();
    if (GetParam().earned) Reward().OnUserEarnedReward.Raise({"coins", 1});
    // The reward notice passes through the hand-off twice and runs one frame after the opening, so
    // two frames record "success" before the close is raised.
    Frames(2);
    Reward().OnAdClosed.Raise();
    // The outcome is settled 0.2 s after the close; half a second leaves room for it.
    Seconds(0.5);
    EXPECT_EQ(slots, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Showings, ButtonOutcomeTest,
                         ::testing::Values(ButtonCase{"Watched", true, {"open", "success", "closed"}},
                                           ButtonCase{"ClosedEarly", false, {"open", "cancel", "closed"}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The popup holding the button may be gone when the outcome arrives.
TEST_F(AdsControllerTest, OutcomeAfterTheButtonIsDestroyedIsDropped) {
    StartAds();
    Reward().Loaded();
    auto* button = MakeButton();
    button->gameObject()->SetActive(true);
    Frames(1);
    slots.clear();
    button->ShowReward();
    Platform::Destroy(button->gameObject());
    // The frame completes the removal while the showing is still open, so the notices below find
    // the callbacks' button gone.
    Frames(1);
    Reward().OnAdOpening.Raise();
    Reward().OnUserEarnedReward.Raise({"coins", 1});
    Reward().OnAdClosed.Raise();
    Seconds(0.5);
    EXPECT_TRUE(slots.empty());
}

TEST_F(AdsControllerTest, ButtonWithoutAdsManagerReportsFailure) {
    TestSupport::WiringSlips slips;  // the missing reference is the case under test
    auto* button = MakeButton();
    button->adsManager = nullptr;
    button->gameObject()->SetActive(true);
    slots.clear();
    button->ShowReward();
    EXPECT_EQ(slots, std::vector<std::string>{"failed"});
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Warning, "adsManager cannot be null!"));
    EXPECT_TRUE(slips.Saw("adsManager"));
}

}  // namespace
