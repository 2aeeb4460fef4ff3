#include "services/standins/local_ads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "platform/camera.h"
#include "platform/main_thread.h"
#include "platform/random.h"
#include "services/ads_controller.h"
#include "services/fakes.h"

namespace {

using Services::Standins::LocalAdsService;
namespace Ads = Platform::Ads;

// The mode is what lets a test read its results right after Tick without waiting for the worker. A
// rate of 0 makes every load succeed and 1 makes every load fail, which takes chance out of the
// tests that need a fixed outcome.
LocalAdsService::Options Lockstep(double failRate) {
    LocalAdsService::Options o;
    o.mode = LocalAdsService::Mode::Lockstep;
    o.failRate = failRate;
    return o;
}

// What one advertisement reported, and on which thread.
struct Heard {
    std::vector<std::string> notices;
    std::set<std::thread::id> threads;
    // Stays at -1 when no load succeeded, so a failed load also compares equal between two runs.
    double loadedAt = -1;
    void Note(const std::string& what) {
        notices.push_back(what);
        // Taken inside the callback, so it names the thread that raised the notice, not the one
        // that reads the record later.
        threads.insert(std::this_thread::get_id());
    }
};

// The callbacks hold references to the record and the service, so both must stay alive and in
// place while the advertisement can still raise notices. Records kept in a vector therefore need
// its full size before the first call: growth would move them.
void Listen(Ads::IRewardedAd& ad, Heard& heard, const LocalAdsService& service) {
    ad.OnAdLoaded.Add([&heard, &service] {
        heard.loadedAt = service.Now();
        heard.Note("loaded");
    });
    ad.OnAdFailedToLoad.Add([&heard](const Ads::AdError&) { heard.Note("failed to load"); });
    ad.OnAdFailedToShow.Add([&heard](const Ads::AdError&) { heard.Note("failed to show"); });
    ad.OnAdOpening.Add([&heard] { heard.Note("opening"); });
    ad.OnPaidEvent.Add([&heard](const Ads::AdValue&) { heard.Note("paid"); });
    ad.OnUserEarnedReward.Add([&heard](const Ads::Reward&) { heard.Note("reward"); });
    ad.OnAdClosed.Add([&heard] { heard.Note("closed"); });
}

// Ticks a service by hand (no frames run) in steps of `step` seconds up to `until`.
void TickTo(LocalAdsService& s, double from, double until, double step = 0.05) {
    // Repeated addition of 0.05 can end slightly above the target; the small tolerance keeps that
    // rounding from dropping the last tick. From 0.05 to 2.5 this makes 50 ticks.
    for (double t = from; t <= until + 1e-9; t += step) s.Tick(t);
}

class LocalAdsTest : public ServicesTesting::ServicesTest {};

TEST_F(LocalAdsTest, LoadsTakeHalfToTwoSecondsAndReportOnTheWorker) {
    auto service = LocalAdsService::Create(Lockstep(0));
    service->Tick(0);
    // Sized once and never grown, because the listeners keep references to its elements.
    std::vector<Heard> heard(20);
    std::vector<std::shared_ptr<Ads::IRewardedAd>> made;
    for (auto& h : heard) {
        made.push_back(service->CreateRewarded("unit"));
        Listen(*made.back(), h, *service);
        made.back()->LoadAd({});
        EXPECT_FALSE(made.back()->IsLoaded());
    }
    TickTo(*service, 0.05, 2.5);
    std::set<double> times;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        ASSERT_EQ(heard[i].notices, std::vector<std::string>{"loaded"}) << i;
        EXPECT_TRUE(made[i]->IsLoaded());
        EXPECT_GE(heard[i].loadedAt, 0.5);
        // A load is noticed only at a tick, and ticks are 0.05 s apart: one due at the 2 s limit
        // may be seen one step later, hence 2.05.
        EXPECT_LE(heard[i].loadedAt, 2.05);
        EXPECT_EQ(heard[i].threads.count(std::this_thread::get_id()), 0u) << "raised on the main thread";
        times.insert(heard[i].loadedAt);
    }
    // Times fall on the 0.05 s grid between 0.5 and 2.05, so some of the 20 loads may share one.
    // More than five different values is enough to rule out a fixed delay.
    EXPECT_GT(times.size(), 5u) << "load times should vary";
}

TEST_F(LocalAdsTest, FailRateDecidesHowManyLoadsFail) {
    struct Case {
        double rate;
        int minFailed, maxFailed;
    };
    // Rates 0 and 1 must give exact counts. At 0.5 about 20 of the 40 loads fail, and the band of
    // 10 to 30 leaves room for chance without a fixed seed.
    for (const Case c : {Case{0.0, 0, 0}, Case{1.0, 40, 40}, Case{0.5, 10, 30}}) {
        auto service = LocalAdsService::Create(Lockstep(c.rate));
        service->Tick(0);
        std::vector<Heard> heard(40);
        std::vector<std::shared_ptr<Ads::IRewardedAd>> made;
        for (auto& h : heard) {
            made.push_back(service->CreateRewarded("unit"));
            Listen(*made.back(), h, *service);
            made.back()->LoadAd({});
        }
        // One jump past the 2 s maximum makes all 40 loads due in a single tick.
        service->Tick(3);
        int failed = 0;
        // The comparison adds 1 only when the failure is the sole notice; a load that reported
        // both outcomes would not count.
        for (auto& h : heard) failed += h.notices == std::vector<std::string>{"failed to load"};
        EXPECT_GE(failed, c.minFailed) << c.rate;
        EXPECT_LE(failed, c.maxFailed) << c.rate;
        // Loads are counted when asked for, whatever their outcome, so the count is 40 at each
        // rate.
        EXPECT_EQ(service->LoadCount("Reward"), 40);
    }
}

TEST_F(LocalAdsTest, SameSeedReplaysTheSameLoads) {
    auto run = [] {
        // Seeded before the service is created and before any load, so both runs draw the same
        // sequence from the start. Other draws from this generator between the seed and the loads
        // could shift the results.
        Platform::Random::Seed(99);
        auto service = LocalAdsService::Create(Lockstep(0.5));
        service->Tick(0);
        std::vector<Heard> heard(10);
        std::vector<std::shared_ptr<Ads::IRewardedAd>> made;
        for (auto& h : heard) {
            made.push_back(service->CreateRewarded("unit"));
            Listen(*made.back(), h, *service);
            made.back()->LoadAd({});
        }
        TickTo(*service, 0.05, 2.5);
        std::vector<std::pair<std::vector<std::string>, double>> out;
        // Both the outcome and the time are compared. Exact equality of the times holds because
        // both runs tick through the same sequence of values.
        for (auto& h : heard) out.emplace_back(h.notices, h.loadedAt);
        return out;
    };
    EXPECT_EQ(run(), run());
}

TEST_F(LocalAdsTest, ShowThatCannotStartReportsFailedToShowAndUsesTheAdUp) {
    auto service = LocalAdsService::Create(Lockstep(0));
    service->Tick(0);
    Heard notLoaded, unlucky;
    auto a = service->CreateRewarded("unit");
    Listen(*a, notLoaded, *service);
    // Shown without ever being loaded. The refusal is not raised inside the call but read after
    // the next tick, like the other notices.
    a->Show();
    service->Tick(0.1);
    EXPECT_EQ(notLoaded.notices, std::vector<std::string>{"failed to show"});

    // From here even a loaded advertisement fails to show, which separates this case from the one
    // above.
    service->SetShowFailRate(1);
    auto b = service->CreateRewarded("unit");
    Listen(*b, unlucky, *service);
    b->LoadAd({});
    // The load was asked for at 0.1 s and takes at most 2 s, so it is done by 2.5 s.
    service->Tick(2.5);
    ASSERT_TRUE(b->IsLoaded());
    b->Show();
    service->Tick(2.6);
    EXPECT_EQ(unlucky.notices, (std::vector<std::string>{"loaded", "failed to show"}));
    EXPECT_FALSE(b->IsLoaded());
    EXPECT_FALSE(service->Showing());
}

TEST_F(LocalAdsTest, BannerReportsItsHeightOnceLoaded) {
    auto service = LocalAdsService::Create(Lockstep(0));
    service->Tick(0);
    const Ads::AdSize size = service->AdaptiveBannerSize(720);
    EXPECT_EQ(size.width, 720);
    EXPECT_EQ(size.height, 90);
    auto banner = service->CreateBanner("unit", size, Ads::AdPosition::Bottom);
    banner->LoadAd({});
    EXPECT_EQ(banner->GetHeightInPixels(), 0.0f);
    // Hiding must not change the reported height: it is 0 until the load completes, then 90
    // although hidden, and 0 again after Destroy.
    banner->Hide();
    service->Tick(2.5);
    EXPECT_EQ(banner->GetHeightInPixels(), 90.0f);
    banner->Destroy();
    EXPECT_EQ(banner->GetHeightInPixels(), 0.0f);
}

TEST_F(LocalAdsTest, AdaptiveBannerFollowsTheWidthWithinAShareOfTheHeight) {
    struct Case {
        int width, height, banner;
    } cases[] = {
        {720, 1280, 90},    // an eighth of the width
        {540, 1170, 68},    // a narrower phone gets a lower banner
        {1600, 2560, 150},  // a tablet reaches the upper bound
        {1280, 720, 108},   // a landscape window: no more than 15 % of its height
        {320, 240, 50},     // never below the smallest banner
    };
    // The height is an eighth of the width, limited to 150 and to 15 % of the screen height, then
    // raised to at least 50. For 540 wide, 67.5 rounds to 68; for 1280x720, 160 is cut to 108. For
    // 320x240 the share would allow only 36, yet the result is 50, so the lower bound wins over
    // the share.
    for (const Case& c : cases) {
        Platform::Camera::SetScreenSize(c.width, c.height);
        auto service = LocalAdsService::Create(Lockstep(0));
        EXPECT_EQ(service->AdaptiveBannerSize(c.width).height, c.banner) << c.width << "x" << c.height;
    }
    // The screen size is shared state, so it is put back for the tests that follow.
    Platform::Camera::SetScreenSize(720, 1280);
}

TEST_F(LocalAdsTest, TheBannerRoomIsKnownBeforeTheBannerLoads) {
    Platform::Camera::SetScreenSize(720, 1280);
    auto service = LocalAdsService::Create(Lockstep(0));
    // The manager is given no provider directly; it finds the one installed here, so this has to
    // come before the manager is used.
    Ads::AdsService::Set(service);
    auto* manager = Platform::Assets::Create<AdsManager::AdsManager>("AdsManager");
    EXPECT_EQ(manager->GetBannerHeightInPixels(), 0.0f);
    EXPECT_EQ(manager->GetBannerRoomInPixels(), 90.0f) << "before any request";
    manager->Init();
    // The limit is in frames, 360 or about 6 s: the banner is requested at about 1 s and loads
    // within 2 s more.
    ASSERT_TRUE(RunUntil([&] { return manager->GetBannerHeightInPixels() > 0; }, 60 * 6));
    EXPECT_EQ(manager->GetBannerRoomInPixels(), manager->GetBannerHeightInPixels());
    EXPECT_EQ(manager->GetBannerRoomInPixels(), 90.0f);
    // Turning the ads off takes the room away even though a loaded banner still exists.
    manager->enableAds = false;
    EXPECT_EQ(manager->GetBannerRoomInPixels(), 0.0f) << "no advertisements, no room";
}

// The overlay runs on frames, as the player sees it.
struct OverlayCase {
    const char* name;
    double closeAfter;  // seconds the player watches
    // Only the notices after the press on close; the test puts the common "loaded", "opening" and
    // "paid" in front.
    std::vector<std::string> expected;
};

class LocalAdsOverlayTest : public LocalAdsTest, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(LocalAdsOverlayTest, CountdownDecidesTheReward) {
    auto service = LocalAdsService::Create(Lockstep(0));
    auto ad = service->CreateRewarded("unit");
    Heard heard;
    Listen(*ad, heard, *service);
    ad->LoadAd({});
    // No tick is given by hand here: running frames moves the service on. 200 frames are about 3.3
    // s, more than the 2 s a load can take.
    ASSERT_TRUE(RunUntil([&] { return ad->IsLoaded(); }, 200));
    ad->Show();
    ASSERT_TRUE(service->Showing());
    Platform::GameObject* overlay = service->Overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetScene(), &world.PersistentScene()) << "survives scene loads";
    // A high sorting order keeps the overlay above the game's own canvases, so that taps reach it
    // first.
    EXPECT_GE(overlay->GetComponent<Platform::Canvas>()->sortingOrder, 30000);
    auto* countdown = overlay->Find("Countdown")->GetComponent<Platform::Text>();
    EXPECT_EQ(countdown->text, "Reward in 5");
    Platform::Button* close = service->CloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->gameObject()->Name(), "close");
    // Taps land on the overlay: the close button where it is drawn, the shade everywhere else.
    const Platform::Rect r = close->gameObject()->GetComponent<Platform::RectTransform>()->GetScreenRect();
    // The middle of the button's drawn rectangle must hit the button, while a point well outside
    // it must hit the shade and not the game below.
    EXPECT_EQ(Platform::UiSystem::Raycast({r.x + r.width / 2, r.y + r.height / 2}), close->gameObject());
    EXPECT_EQ(Platform::UiSystem::Raycast({r.x - 20, r.y - 300})->Name(), "Shade");

    Seconds(GetParam().closeAfter);
    // The countdown starts at 5 whole seconds: after 2.0 s it reads 3, and after 5.2 s it has run
    // out and the reward is earned.
    EXPECT_EQ(countdown->text, GetParam().closeAfter > 5 ? "Reward earned" : "Reward in 3");
    close->Press();
    // Frames let the closing notices arrive and the overlay be removed before both are checked.
    Frames(2);
    EXPECT_FALSE(service->Showing());
    EXPECT_EQ(service->Overlay(), nullptr);
    std::vector<std::string> expected = {"loaded", "opening", "paid"};
    expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(heard.notices, expected);
}

INSTANTIATE_TEST_SUITE_P(Showings, LocalAdsOverlayTest,
                         ::testing::Values(OverlayCase{"ClosedEarly", 2.0, {"closed"}},
                                           OverlayCase{"WatchedToTheEnd", 5.2, {"reward", "closed"}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The whole road of an ad-paid offer over the local provider: start, load, press, watch, close.
TEST_F(LocalAdsTest, RewardButtonPaysAfterWatchingTheLocalAdvertisement) {
    auto service = LocalAdsService::Create(Lockstep(0));
    Ads::AdsService::Set(service);
    auto* manager = Platform::Assets::Create<AdsManager::AdsManager>("AdsManager");
    auto* controller = Platform::Assets::Create<AdsManager::AdsController>("AdsController");
    controller->adsManager = manager;
    controller->Init();

    Platform::GameObject* go = scene().CreateObject("Offer");
    // Inactive until its manager and listeners are set, since activation checks readiness at once.
    // The "not ready" slot is left unconnected, which is why the first recorded entry is "ready".
    go->SetActive(false);
    auto* button = go->AddComponent<AdsManager::ButtonReward>();
    button->adsManager = manager;
    std::vector<std::string> slots;
    auto record = [&](const char* what) {
        return std::function<void()>([&slots, what] { slots.push_back(what); });
    };
    button->onRewardReady.AddListener(record("ready"));
    button->onRewardOpen.AddListener(record("open"));
    button->onRewardSuccess.AddListener(record("success"));
    button->onRewardCancel.AddListener(record("cancel"));
    button->onRewardClosed.AddListener(record("closed"));
    button->onRewardFailedOpen.AddListener(record("failed"));
    go->SetActive(true);

    // The rewarded request goes out at about 3 s and loads within 2 s, so 6 s of frames cover the
    // slowest case.
    ASSERT_TRUE(RunUntil([&] { return manager->RewardVideoReady(); }, 60 * 6));
    Frames(1);  // the loaded notice reaches the game in the frame after the flag is set
    EXPECT_EQ(slots, std::vector<std::string>{"ready"});
    EXPECT_TRUE(logs.Contains("Ads service initialized: local ad stand-in ready, 0% of loads fail"));
    EXPECT_GT(manager->GetBannerHeightInPixels(), 0.0f);
    slots.clear();
    button->ShowReward();
    // Longer than the 5 s countdown, so the reward is earned before the close button is pressed.
    Seconds(5.5);
    ASSERT_NE(service->CloseButton(), nullptr);
    service->CloseButton()->Press();
    // Longer than the 0.2 s the manager waits after a close before it reports the outcome.
    Seconds(0.5);
    EXPECT_EQ(slots, (std::vector<std::string>{"open", "success", "closed"}));
    EXPECT_FALSE(manager->RewardVideoReady());
    // The used advertisement is replaced through the queue: up to about a second of pacing and 2 s
    // of loading fit into the 4 s allowed.
    ASSERT_TRUE(RunUntil([&] { return manager->RewardVideoReady(); }, 60 * 4)) << "a new one is loaded";
}

// Every load failing: the real provider drives the queue and the back-off. Loads start at 3 s
// and fail within 0.5-2 s; the retries wait 4, 8 and 16 s, so by 60 s exactly four have gone
// out and the fifth waits 32 s.
TEST_F(LocalAdsTest, FailingProviderRunsTheBackOff) {
    auto service = LocalAdsService::Create(Lockstep(1));
    Ads::AdsService::Set(service);
    auto* manager = Platform::Assets::Create<AdsManager::AdsManager>("AdsManager");
    manager->Init();
    Seconds(60);
    // Even with the quickest failures the fifth rewarded load cannot start before 3 + 4 x 0.5 + 4
    // + 8 + 16 + 32 = 65 s. With the slowest failures and a second of pacing per retry, the fourth
    // starts by about 40 s, so the count at 60 s does not depend on chance.
    EXPECT_EQ(service->LoadCount("Reward"), 4);
    EXPECT_EQ(service->LoadCount("Interstitial"), 4);
    EXPECT_EQ(manager->GetDelayTime(AdsManager::AdsManager::kReward), 32.0f);
    EXPECT_FALSE(manager->RewardVideoReady());
}

// In the game's mode the worker delivers on its own time; the main thread only waits here to
// see the notice arrive, on a condition rather than a fixed sleep.
TEST_F(LocalAdsTest, ThreadedModeHandsNoticesToTheMainQueue) {
    // The mode is left at its default, which is the threaded one.
    LocalAdsService::Options o;
    o.failRate = 0;
    auto service = LocalAdsService::Create(o);
    service->Tick(0);
    auto ad = service->CreateRewarded("unit");
    std::thread::id raisedOn;
    ad->OnAdLoaded.Add([&raisedOn] {
        raisedOn = std::this_thread::get_id();
        // Posted after the thread id is stored, so once the main thread sees the pending entry the
        // id has been written. The empty task serves only as that signal, and Drain later counts
        // it as the one entry run.
        Platform::MainThreadQueue::Post([] {});
    });
    ad->LoadAd({});
    service->Tick(2.5);
    ASSERT_TRUE(Platform::MainThreadQueue::WaitForPending(1, std::chrono::seconds(10)));
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_NE(raisedOn, std::this_thread::get_id());
    EXPECT_EQ(Platform::MainThreadQueue::Drain(), 1u);
}

TEST(StandinOptionsTest, AdsFailRateIsTakenFromTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::vector<std::string> rest;
        double rate;
    };
    // The default rate is shared by the whole process, so it is remembered here and restored at
    // the end.
    const double before = LocalAdsService::DefaultFailRate();
    const Case cases[] = {
        {{"--headless", "--ads-fail-rate", "0.25", "--frames", "10"},
         true,
         {"--headless", "--frames", "10"},
         0.25},
        {{"--ads-fail-rate", "0"}, true, {}, 0.0},
        {{"--ads-fail-rate", "1"}, true, {}, 1.0},
        {{"--headless"}, true, {"--headless"}, before},
        {{"--ads-fail-rate"}, false, {}, before},
        {{"--ads-fail-rate", "1.5"}, false, {}, before},
        {{"--ads-fail-rate", "-0.1"}, false, {}, before},
        {{"--ads-fail-rate", "half"}, false, {}, before},
        {{"--ads-fail-rate", "0.2x"}, false, {}, before},
    };
    // An accepted option is taken out of the arguments together with its value, and the others
    // keep their order. A missing value, one outside 0 to 1, or text that is not wholly a number
    // is refused with an error naming the option, and the rate stays as it was.
    for (const auto& c : cases) {
        // Reset for each case, so a rate accepted earlier cannot hide a refused value that changed
        // it.
        LocalAdsService::SetDefaultFailRate(before);
        auto args = c.args;
        std::string error;
        EXPECT_EQ(Services::Standins::TakeStandinOptions(args, error), c.ok) << c.args.back();
        if (c.ok) {
            EXPECT_EQ(args, c.rest);
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_NE(error.find("--ads-fail-rate"), std::string::npos) << error;
        }
        EXPECT_DOUBLE_EQ(LocalAdsService::DefaultFailRate(), c.rate) << c.args.back();
    }
    LocalAdsService::SetDefaultFailRate(before);
    EXPECT_NE(Services::Standins::StandinUsage().find("--ads-fail-rate R"), std::string::npos);
}

}  // namespace
