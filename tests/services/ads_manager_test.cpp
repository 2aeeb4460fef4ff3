#include "services/ads_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/main_thread.h"
#include "services/fakes.h"

namespace {

using ServicesTesting::FakeRewarded;

constexpr double kFrameSeconds = 1.0 / 60.0;

class AdsManagerTest : public ServicesTesting::ServicesTest {
  protected:
    AdsManagerTest() {
        manager = Platform::Assets::Create<AdsManager::AdsManager>("AdsManager");
        manager->androidBannerId = "banner-unit";
        manager->androidInterstitialId = "interstitial-unit";
        manager->androidRewardId = "reward-unit";
    }

    // Starts the manager and runs until all three first requests went out.
    void InitAndRequestAll() {
        manager->Init();
        Seconds(3.1);
        ASSERT_EQ(ads->banners.size(), 1u);
        ASSERT_EQ(ads->interstitials.size(), 1u);
        ASSERT_EQ(ads->rewarded.size(), 1u);
    }
    FakeRewarded& Reward() { return *ads->rewarded.back(); }
    // A loaded rewarded advertisement the manager has heard of.
    void LoadReward() {
        Reward().Loaded();
        Frames(1);
        ASSERT_TRUE(manager->RewardVideoReady());
    }
    void Show() {
        manager->ShowReward([this] { calls.push_back("open"); }, [this] { calls.push_back("failed"); },
                            [this] { calls.push_back("close"); }, [this] { calls.push_back("cancel"); },
                            [this] { calls.push_back("success"); });
    }

    AdsManager::AdsManager* manager = nullptr;
    std::vector<std::string> calls;
};

TEST_F(AdsManagerTest, InitRequestsBannerInterstitialAndRewardOneSecondApart) {
    manager->Init();
    EXPECT_EQ(ads->initializations, 1);
    EXPECT_TRUE(ads->created.empty()) << "the queue's first pass ran before anything was queued";
    Seconds(3.5);
    ASSERT_EQ(ads->created.size(), 3u);
    const char* order[] = {"Banner", "Interstitial", "Reward"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ads->created[i].kind, order[i]);
        EXPECT_NEAR(ads->created[i].gameTime, i + 1.0, 1.5 * kFrameSeconds) << order[i];
    }
    EXPECT_EQ(ads->bannerUnit, "banner-unit");
    EXPECT_EQ(ads->rewardUnit, "reward-unit");
    EXPECT_EQ(ads->bannerPosition, Platform::Ads::AdPosition::Bottom);
    EXPECT_TRUE(logs.Contains("Ads service initialized: fake ready"));

    // The queue empty: its task sleeps until something is queued, with no beat of its own.
    Seconds(1);
    EXPECT_FALSE(world.NextTaskWake().everyFrame);
    EXPECT_TRUE(std::isinf(world.NextTaskWake().seconds));

    // A second start must not queue a second round of requests.
    manager->Init();
    Seconds(5);
    EXPECT_EQ(ads->created.size(), 3u);
    EXPECT_EQ(ads->initializations, 1);
}

TEST_F(AdsManagerTest, DisabledAdsRequestNothingAndEveryOfferFailsAtOnce) {
    manager->enableAds = false;
    int events = 0;
    manager->OnRewardLoaded.Subscribe([&] { ++events; });
    manager->OnRewardOpen.Subscribe([&] { ++events; });
    manager->OnAdsClicked.Subscribe([&] { ++events; });
    manager->Init();
    Seconds(10);
    EXPECT_EQ(ads->initializations, 0);
    EXPECT_TRUE(ads->created.empty());
    EXPECT_FALSE(manager->RewardVideoReady());
    EXPECT_FALSE(manager->InterstitialReady());
    EXPECT_EQ(manager->GetBannerHeightInPixels(), 0.0f);
    Show();
    EXPECT_EQ(calls, std::vector<std::string>{"failed"});
    EXPECT_EQ(events, 0);
}

// Each failure of one format waits longer, up to 32 s; the other formats keep their own delay.
TEST_F(AdsManagerTest, FailedLoadsBackOffPerFormat) {
    InitAndRequestAll();
    const double expected[] = {4, 8, 16, 32, 32, 32};
    for (double delay : expected) {
        const std::size_t before = ads->rewarded.size();
        const double failedAt = Platform::Time::GameTime();
        Reward().OnAdFailedToLoad.Raise({3, "No fill"});
        EXPECT_EQ(manager->RewardVideoReady(), false);
        // Not before the delay...
        Seconds(delay - 0.1);
        EXPECT_EQ(ads->rewarded.size(), before) << "retried early after a delay of " << delay;
        // ...and within the queue's pacing after it.
        ASSERT_TRUE(RunUntil([&] { return ads->rewarded.size() > before; }, 200));
        const double waited = ads->TimesOf("Reward").back() - failedAt;
        EXPECT_GE(waited, delay) << delay;
        EXPECT_LE(waited, delay + 1.0 + 3 * kFrameSeconds) << delay;
    }
    EXPECT_EQ(manager->GetDelayTime(AdsManager::AdsManager::kReward), 32.0f);
    EXPECT_EQ(manager->GetDelayTime(AdsManager::AdsManager::kBanner), 4.0f);

    // The banner's first failure is retried after its own 4 s.
    const double failedAt = Platform::Time::GameTime();
    ads->banners.back()->OnAdFailedToLoad.Raise({3, "No fill"});
    ASSERT_TRUE(RunUntil([&] { return ads->banners.size() == 2; }, 400));
    EXPECT_NEAR(ads->TimesOf("Banner").back() - failedAt, 4.5, 0.55);
    EXPECT_TRUE(ads->banners.front()->destroyed);
}

// Several reloads that fall due together still go out one per second.
TEST_F(AdsManagerTest, QueueIssuesOneRequestPerSecond) {
    InitAndRequestAll();
    ads->created.clear();
    ads->banners.back()->OnAdFailedToLoad.Raise({3, "No fill"});
    ads->interstitials.back()->OnAdFailedToLoad.Raise({3, "No fill"});
    Reward().OnAdFailedToLoad.Raise({3, "No fill"});
    Seconds(8);
    ASSERT_EQ(ads->created.size(), 3u);
    for (std::size_t i = 1; i < ads->created.size(); ++i)
        EXPECT_NEAR(ads->created[i].gameTime - ads->created[i - 1].gameTime, 1.0, 1.5 * kFrameSeconds);
}

TEST_F(AdsManagerTest, ShowRewardWithNothingLoadedOnlyFailsAtOnce) {
    InitAndRequestAll();
    Show();
    EXPECT_EQ(calls, std::vector<std::string>{"failed"});
    EXPECT_EQ(Reward().shows, 0);
    Seconds(2);
    EXPECT_EQ(calls, std::vector<std::string>{"failed"});
}

struct RewardCase {
    const char* name;
    int earnedFramesAfterClose;  // -1: earned before the close; -2: never
    std::vector<std::string> expected;
};

class RewardOutcomeTest : public AdsManagerTest, public ::testing::WithParamInterface<RewardCase> {};

// Open first; success when earned (also when the notice trails the close by a little); then,
// 0.2 s after the close, cancel only when nothing was earned, and close.
TEST_P(RewardOutcomeTest, CallbacksFollowTheShowing) {
    const RewardCase& c = GetParam();
    InitAndRequestAll();
    LoadReward();
    int opened = 0;
    manager->OnRewardOpen.Subscribe([&] { opened = static_cast<int>(calls.size()) + 1; });
    Show();
    EXPECT_EQ(Reward().shows, 1);
    Reward().OnAdOpening.Raise();
    Frames(1);
    EXPECT_EQ(opened, 1) << "the manager's event comes before the caller's open callback";
    if (c.earnedFramesAfterClose == -1) {
        Reward().OnUserEarnedReward.Raise({"coins", 1});
        Frames(3);
    }
    Reward().OnAdClosed.Raise();
    if (c.earnedFramesAfterClose >= 0) {
        Frames(c.earnedFramesAfterClose);
        Reward().OnUserEarnedReward.Raise({"coins", 1});
    }
    Seconds(0.1);
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "close") == calls.end()) << "closed before 0.2 s";
    Seconds(0.2);
    EXPECT_EQ(calls, c.expected) << c.name;

    // A new rewarded advertisement is requested through the queue.
    ASSERT_TRUE(RunUntil([&] { return ads->rewarded.size() == 2; }, 90));
}

INSTANTIATE_TEST_SUITE_P(
    Showings, RewardOutcomeTest,
    ::testing::Values(RewardCase{"earned", -1, {"open", "success", "close"}},
                      RewardCase{"earned just after the close", 2, {"open", "success", "close"}},
                      RewardCase{"closed early", -2, {"open", "cancel", "close"}}),
    [](const auto& param_info) {
        std::string n = param_info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// The close decides a showing once. A reward notice that comes after the cancel (the hand-off
// lagged, or the provider reported after its close) pays nothing, and one reported twice pays once.
TEST_F(AdsManagerTest, TheCloseDecidesTheShowingOnce) {
    InitAndRequestAll();
    LoadReward();
    Show();
    auto cancelled = ads->rewarded.back();
    cancelled->OnAdOpening.Raise();
    Frames(1);
    cancelled->OnAdClosed.Raise();
    Seconds(0.3);
    ASSERT_EQ(calls, (std::vector<std::string>{"open", "cancel", "close"}));
    cancelled->OnUserEarnedReward.Raise({"coins", 1});
    Frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "cancel", "close"})) << "a cancelled showing paid";

    ASSERT_TRUE(RunUntil([&] { return ads->rewarded.size() == 2; }, 90));
    calls.clear();
    LoadReward();
    Show();
    Reward().OnAdOpening.Raise();
    Reward().OnUserEarnedReward.Raise({"coins", 1});
    Reward().OnUserEarnedReward.Raise({"coins", 1});
    Reward().OnAdClosed.Raise();
    Seconds(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "success", "close"}));
}

// After a showing fails, the advertisement is used up: a new one is queued as after a close,
// and the old one's late notices can neither pay nor close anything.
TEST_F(AdsManagerTest, FailedShowRequestsANewRewardAndCutsOffTheOldOne) {
    InitAndRequestAll();
    LoadReward();
    auto failed = ads->rewarded.back();
    Show();
    failed->OnAdFailedToShow.Raise({1, "The ad could not be shown"});
    // Already on its way to the main thread when the failure is handled.
    failed->OnUserEarnedReward.Raise({"coins", 1});
    Frames(3);
    EXPECT_EQ(calls, std::vector<std::string>{"failed"});
    EXPECT_FALSE(manager->RewardVideoReady()) << "a used-up advertisement would fail every offer";

    // Late notices of the failed advertisement, arriving after the cut-off.
    failed->OnUserEarnedReward.Raise({"coins", 1});
    failed->OnAdClosed.Raise();
    failed->OnAdLoaded.Raise();
    ASSERT_TRUE(RunUntil([&] { return ads->rewarded.size() == 2; }, 90));
    Seconds(1);
    EXPECT_EQ(calls, std::vector<std::string>{"failed"});

    // The replacement works as any other.
    calls.clear();
    LoadReward();
    Show();
    Reward().OnAdOpening.Raise();
    Reward().OnUserEarnedReward.Raise({"coins", 1});
    Reward().OnAdClosed.Raise();
    Seconds(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "success", "close"}));
}

// A rewarded advertisement replaced after a close does not reach the next showing either.
TEST_F(AdsManagerTest, ReplacedRewardNoLongerReachesCallbacks) {
    InitAndRequestAll();
    LoadReward();
    auto first = ads->rewarded.back();
    Show();
    first->OnAdOpening.Raise();
    first->OnAdClosed.Raise();
    ASSERT_TRUE(RunUntil([&] { return ads->rewarded.size() == 2; }, 120));
    calls.clear();
    LoadReward();
    Show();
    first->OnUserEarnedReward.Raise({"coins", 1});
    first->OnAdOpening.Raise();
    Seconds(1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(AdsManagerTest, InterstitialShowsOnlyWhenLoadedAndIsReplacedAtOnceAfterClosing) {
    InitAndRequestAll();
    std::vector<std::string> seen;
    auto open = [&] { seen.push_back("open"); };
    auto close = [&] { seen.push_back("close"); };
    manager->ShowInterstitial(open, close);
    Seconds(1);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(ads->interstitials.back()->shows, 0);

    auto first = ads->interstitials.back();
    first->loaded = true;
    first->OnAdLoaded.Raise();
    manager->ShowInterstitial(open, close);
    EXPECT_EQ(first->shows, 1);
    first->OnAdOpening.Raise();
    first->OnAdClosed.Raise();
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "close"}));
    ASSERT_EQ(ads->interstitials.size(), 2u) << "replaced directly, not through the queue";
    EXPECT_TRUE(first->destroyed);
    EXPECT_EQ(ads->interstitials.back()->loads, 1);
}

TEST_F(AdsManagerTest, BannerStaysHiddenUntilShownAndReportsItsHeight) {
    EXPECT_EQ(manager->GetBannerHeightInPixels(), 0.0f);
    InitAndRequestAll();
    auto& banner = *ads->banners.back();
    EXPECT_EQ(banner.loads, 1);
    EXPECT_FALSE(banner.visible);
    banner.height = 90;
    banner.OnAdLoaded.Raise();
    Frames(1);
    EXPECT_FALSE(banner.visible);
    EXPECT_EQ(manager->GetBannerHeightInPixels(), 90.0f) << "reported while hidden";

    manager->ShowBanner();
    EXPECT_TRUE(banner.visible);
    manager->HideBanner();
    EXPECT_FALSE(banner.visible);
    EXPECT_FALSE(manager->BannerShowing());

    int clicks = 0;
    manager->OnAdsClicked.Subscribe([&] { ++clicks; });
    banner.OnAdOpening.Raise();
    Reward().OnPaidEvent.Raise({1000, "USD"});
    Frames(1);
    EXPECT_EQ(clicks, 2);
}

// Notices raised on another thread reach game code only during a frame, on the main thread;
// the reward notice goes through the hand-off twice and runs one frame later.
TEST_F(AdsManagerTest, NoticesFromAWorkerThreadRunOnTheMainThread) {
    InitAndRequestAll();
    const auto mainThread = std::this_thread::get_id();
    std::thread::id loadedOn;
    int loaded = 0;
    manager->OnRewardLoaded.Subscribe([&] {
        ++loaded;
        loadedOn = std::this_thread::get_id();
    });
    auto reward = ads->rewarded.back();
    std::thread([reward] { reward->Loaded(); }).join();
    EXPECT_EQ(loaded, 0) << "ran on the worker";
    Frames(1);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(loadedOn, mainThread);

    Show();
    std::thread([reward] {
        reward->OnAdOpening.Raise();
        reward->OnUserEarnedReward.Raise({"coins", 1});
    }).join();
    Frames(1);
    EXPECT_EQ(calls, std::vector<std::string>{"open"});
    Frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "success"}));
}

}  // namespace
