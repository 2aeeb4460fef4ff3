/*
 * Sends events through an AnalyticController to a fake service and checks both what the service
 * received and the "[Analytics]" lines written to the log. Setup makes the controller the shared
 * instance that the static Ext functions send through, so what a test sees depends on whether it
 * has called Setup yet. Setup itself sends app_open, which many tests clear from the sent list
 * before they look at their own events. The later fixtures reach the same controller by other
 * routes: a start-up component waiting for a dependency answer, and components listening to the
 * events of an AdsManager.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/app.h"
#include "platform/clock.h"
#include "services/analytic_controller.h"
#include "services/analytics_ads.h"
#include "services/fakes.h"

namespace {

using Analytics::AnalyticController;
using Ext = Analytics::AnalyticControllerExtension;

// Leaves the controller created but not set up, so a test can also observe what happens before
// Setup.
class AnalyticsTest : public ServicesTesting::ServicesTest {
  protected:
    AnalyticsTest() {
        controller = Platform::Assets::Create<AnalyticController>("AnalyticController");
        // Events reach the service only when this is not a debug build, so the flag is fixed here
        // before a test calls Setup.
        Platform::Application::SetDebugBuild(false);
    }
    // The debug flag is set through a static function and would otherwise carry over into the next
    // test.
    ~AnalyticsTest() override { Platform::Application::Reset(); }

    // The diagnostic lines of analytics, in order.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        // With a start position of 0, rfind can match only at the beginning of the text, so this
        // is a prefix test. Entries such as "AnalyticController Initialized!" are left out.
        for (auto& e : logs.Entries())
            if (e.text.rfind("[Analytics]", 0) == 0) out.push_back(e.text);
        return out;
    }

    AnalyticController* controller = nullptr;
};

TEST_F(AnalyticsTest, SetupSendsAppOpenWithLocalTimeAndVersion) {
    // The clock is frozen so that the time text can be compared exactly: 1 March plus 14 h, 5 min
    // and 9 s becomes "03/01/2024 14:05:09", month before day.
    Platform::Clock::Freeze(Platform::DateTime(2024, 3, 1, Platform::DateTimeKind::Local)
                                .AddHours(14)
                                .AddMinutes(5)
                                .AddSeconds(9));
    EXPECT_EQ(AnalyticController::Instance(), nullptr);
    EXPECT_FALSE(controller->Initialized());
    controller->Setup();
    EXPECT_EQ(AnalyticController::Instance(), controller);
    EXPECT_TRUE(controller->Initialized());

    ASSERT_EQ(analytics->sent.size(), 1u);
    const auto& e = analytics->sent[0];
    EXPECT_EQ(e.name, "app_open");
    ASSERT_EQ(e.parameters.size(), 2u);
    EXPECT_EQ(e.parameters[0].name, "local_time");
    EXPECT_EQ(std::get<std::string>(e.parameters[0].value), "03/01/2024 14:05:09");
    EXPECT_EQ(e.parameters[1].name, "app_version_name");
    EXPECT_EQ(std::get<std::string>(e.parameters[1].value), Platform::Application::Version());

    const auto& entries = logs.Entries();
    // Gives the index of the first log entry equal to the text, or -1 when there is none, so that
    // positions can be compared as order.
    auto at = [&](const std::string& text) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].text == text) return static_cast<int>(i);
        return -1;
    };
    const int initializing = at("AnalyticController Initializing!");
    const int event =
        at("[Analytics] EventName:app_open => (local_time, 03/01/2024 14:05:09)\n(app_version_name, " +
           Platform::Application::Version() + ")\n");
    const int initialized = at("AnalyticController Initialized!");
    // Only the first index needs its own check against -1. Once it is 0 or more, a missing later
    // entry has index -1 and fails the comparisons below.
    ASSERT_GE(initializing, 0);
    EXPECT_LT(initializing, event);
    EXPECT_LT(event, initialized);
}

// The whole vocabulary, each operation with the one event name it sends.
TEST_F(AnalyticsTest, NamedEventsSendTheirNames) {
    struct Case {
        std::function<void()> op;
        const char* name;
    };
    // The level rows include both sides of the change of rule at ten, 9 and 10, and the egg rows
    // cover the star numbers 0 to 3.
    const Case cases[] = {
        {[] { Ext::LogPassedLevel(0); }, "passed_level_0"},
        {[] { Ext::LogPassedLevel(9); }, "passed_level_9"},
        {[] { Ext::LogPassedLevel(10); }, "passed_level_10"},
        {[] { Ext::LogPassedLevel(150); }, "passed_level_150"},
        {[] { Ext::LogRewardAddGold(); }, "reward_add_gold"},
        {[] { Ext::LogUseChallenge(); }, "play_challenge_mode"},
        {[] { Ext::LogGotChallengePrize(); }, "got_challenge_prize"},
        {[] { Ext::LogClickToFeedPet(); }, "click_to_feed_pet"},
        {[] { Ext::LogSellPet(); }, "sell_pet"},
        {[] { Ext::LogBuyEgg(0); }, "buy_egg_Common"},
        {[] { Ext::LogBuyEgg(1); }, "buy_egg_Rare"},
        {[] { Ext::LogBuyEgg(2); }, "buy_egg_Epic"},
        {[] { Ext::LogBuyEgg(3); }, "buy_egg_Legendary"},
        {[] { Ext::LogBuyPetFood(); }, "buy_food_pet"},
        {[] { Ext::LogTimeSkipHatchEgg(); }, "time_skip_hatch_egg"},
        {[] { Ext::LogRewardOpened(); }, "user_opened_reward"},
        {[] { Ext::LogRewardOpened(7); }, "user_opened_reward_7"},
        {[] { Ext::LogClickedToAd(); }, "user_clicked_to_ad"},
        {[] { Ext::LogShare(); }, "share"},
        {[] { Ext::LogOpenRateLink(); }, "open_rate_link"},
    };
    controller->Setup();
    for (const auto& c : cases) {
        // Cleared before each operation, so a size of 1 proves that this operation alone sent
        // exactly one event. The first pass also discards the app_open of Setup.
        analytics->sent.clear();
        logs.Clear();
        c.op();
        ASSERT_EQ(analytics->sent.size(), 1u) << c.name;
        EXPECT_EQ(analytics->sent[0].name, c.name);
        EXPECT_TRUE(analytics->sent[0].parameters.empty()) << c.name;
        // Without parameters the line ends right after the name, with no arrow and no line break.
        EXPECT_EQ(Lines(), std::vector<std::string>{std::string("[Analytics] EventName:") + c.name});
    }
}

TEST_F(AnalyticsTest, PassedLevelOnlyForTheFirstTenAndRoundTensUpTo150) {
    controller->Setup();
    analytics->sent.clear();
    // The range runs past both ends. Of these 172 calls only 25 may send: ten for 0 to 9 and
    // fifteen for 10, 20 and so on to 150. Values such as -1, 11 and 160 must send nothing.
    for (int i = -1; i <= 170; ++i) Ext::LogPassedLevel(i);
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back("passed_level_" + std::to_string(i));
    for (int i = 10; i <= 150; i += 10) expected.push_back("passed_level_" + std::to_string(i));
    EXPECT_EQ(analytics->Names(), expected);
}

// An egg of the shop tells its target star as its own enumeration.
TEST_F(AnalyticsTest, BuyEggTakesTheEggsTargetStar) {
    // The order of the enumerators matters: Rare is 1 and Legendary is 3, the same numbers that
    // give these names when LogBuyEgg is called with an integer. Since Egg is local to this test,
    // LogBuyEgg can depend only on its TargetPetStar member and not on a particular egg class.
    enum class Star { Common, Rare, Epic, Legendary };
    struct Egg {
        Star star;
        Star TargetPetStar() const { return star; }
    };
    controller->Setup();
    analytics->sent.clear();
    Ext::LogBuyEgg(Egg{Star::Rare});
    Ext::LogBuyEgg(Egg{Star::Legendary});
    EXPECT_EQ(analytics->Names(), (std::vector<std::string>{"buy_egg_Rare", "buy_egg_Legendary"}));
}

// Setup is deliberately not called. The calls must do nothing at all, which is why the log is
// checked as well as the service.
TEST_F(AnalyticsTest, NamedEventsBeforeSetupAreDropped) {
    Ext::LogSellPet();
    Ext::LogPassedLevel(3);
    EXPECT_TRUE(analytics->sent.empty());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(AnalyticsTest, DevelopmentBuildsOnlyWriteTheDiagnosticLine) {
    // Replaces the fixture's setting before Setup runs, so that app_open is held back from the
    // service too.
    Platform::Application::SetDebugBuild(true);
    controller->Setup();
    EXPECT_FALSE(controller->EnableLog());
    Ext::LogShare();
    controller->SetUserProperty("favourite", "cat");
    EXPECT_TRUE(analytics->sent.empty());
    EXPECT_TRUE(analytics->properties.empty());
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines()[1], "[Analytics] EventName:share");
    EXPECT_EQ(Lines()[2], "[Analytics] EventName:[SetProperty] => ([Property]favourite, cat)\n");
}

TEST_F(AnalyticsTest, ParameterFormsSendTypedValuesAndWriteThemAsText) {
    controller->Setup();
    analytics->sent.clear();
    logs.Clear();
    // The first value does not fit in 32 bits and the second is negative, so narrowing or losing
    // the sign on the way to the service would show.
    controller->LogEvent("score", Analytics::IntParameters{{"hearts", 1234567890123}, {"level", -2}});
    controller->LogEvent("pick", "pet", "cat");
    controller->LogEvent("empty", Analytics::StringParameters{});
    controller->SetUserProperty("farm", "open");

    // Four calls give three events, because a user property goes to the service's separate list.
    // It still writes a diagnostic line, so four lines are expected below.
    ASSERT_EQ(analytics->sent.size(), 3u);
    EXPECT_EQ(std::get<std::int64_t>(analytics->sent[0].parameters[0].value), 1234567890123);
    EXPECT_EQ(std::get<std::int64_t>(analytics->sent[0].parameters[1].value), -2);
    EXPECT_EQ(std::get<std::string>(analytics->sent[1].parameters[0].value), "cat");
    EXPECT_EQ(analytics->properties, (std::vector<std::pair<std::string, std::string>>{{"farm", "open"}}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "[Analytics] EventName:score => (hearts, 1234567890123)\n(level, -2)\n",
                           "[Analytics] EventName:pick => (pet, cat)\n", "[Analytics] EventName:empty",
                           "[Analytics] EventName:[SetProperty] => ([Property]farm, open)\n"}));
}

// ---------------------------------------------------------------- start-up check
class AnalyticsInitializationTest : public AnalyticsTest {
  protected:
    // The object stays inactive until the listener is attached, so the component cannot start its
    // check while onInitialized has nobody to call.
    Analytics::AnalyticsInitialization* MakeInit() {
        Platform::GameObject* go = scene().CreateObject("AnalyticsInitialization");
        go->SetActive(false);
        auto* init = go->AddComponent<Analytics::AnalyticsInitialization>();
        init->onInitialized.AddListener(controller, &AnalyticController::Setup);
        go->SetActive(true);
        return init;
    }
};

TEST_F(AnalyticsInitializationTest, AvailableDependenciesSetTheControllerUpOnTheMainThread) {
    MakeInit();
    Frames(1);
    ASSERT_TRUE(analytics->pending) << "the check starts on the first frame";
    auto answer = analytics->pending;
    // Joining first means the answer has been fully delivered before the next check. The
    // controller being still uninitialized then shows that the work was deferred, not merely that
    // the thread was slow.
    std::thread([answer] { answer(Platform::Analytics::DependencyStatus::Available); }).join();
    EXPECT_FALSE(controller->Initialized()) << "acted on the answer off the main thread";
    Frames(1);
    EXPECT_TRUE(controller->Initialized());
    EXPECT_EQ(analytics->Names(), std::vector<std::string>{"app_open"});
}

TEST_F(AnalyticsInitializationTest, MissingDependenciesLeaveAnalyticsOffForTheRun) {
    MakeInit();
    Frames(1);
    analytics->pending(Platform::Analytics::DependencyStatus::Missing);
    // Gives the answer time to pass through the hand-off to the main thread before the outcome is
    // judged.
    Frames(2);
    EXPECT_FALSE(controller->Initialized());
    EXPECT_TRUE(
        logs.Contains(Platform::LogLevel::Error, "Could not resolve all analytics dependencies: Missing"));
    Ext::LogSellPet();
    EXPECT_TRUE(analytics->sent.empty());
}

// ---------------------------------------------------------------- ad statistics
class AdStatisticsTest : public AnalyticsTest {
  protected:
    // The components get their references while their object is inactive, so they are complete
    // when activation lets them listen. The manager is never started; tests invoke its events
    // directly. Setup runs last and its app_open is cleared, leaving only ad events in the list.
    AdStatisticsTest() {
        manager = Platform::Assets::Create<AdsManager::AdsManager>("AdsManager");
        store = Platform::Assets::Create<ServicesTesting::MemoryStore>("Store");
        Platform::GameObject* go = scene().CreateObject("AdStatistics");
        go->SetActive(false);
        stats = go->AddComponent<Analytics::AnalyticsAds>();
        stats->adsManager.objTarget = Platform::Ref<Platform::Object>(manager);
        stats->dataStore.objTarget = Platform::Ref<Platform::Object>(store);
        clicks = go->AddComponent<Analytics::AnalyticsAdClick>();
        clicks->adsManager = manager;
        go->SetActive(true);
        controller->Setup();
        analytics->sent.clear();
    }

    AdsManager::AdsManager* manager = nullptr;
    ServicesTesting::MemoryStore* store = nullptr;
    Analytics::AnalyticsAds* stats = nullptr;
    Analytics::AnalyticsAdClick* clicks = nullptr;
};

TEST_F(AdStatisticsTest, OpeningsAreCountedAndTheFirstTenNumbered) {
    std::vector<std::string> expected;
    // Eleven openings go one past the numbering limit: the first ten send two events each and the
    // last sends one, 21 in all.
    for (int i = 1; i <= 11; ++i) {
        manager->OnRewardOpen.Invoke();
        expected.push_back("user_opened_reward");
        if (i <= 10) expected.push_back("user_opened_reward_" + std::to_string(i));
    }
    EXPECT_EQ(analytics->Names(), expected);
    EXPECT_EQ(stats->RewardOpenedCount(), 11);
    EXPECT_EQ(store->data.GetData<std::int32_t>("RewardOpenedCount", 0), 11) << "saved at once";
}

TEST_F(AdStatisticsTest, CountCarriesOverFromEarlierRuns) {
    // The stored 9 makes the next opening the tenth, which is still numbered, and the one after it
    // the eleventh, which is not. The value is written after the component became active, so the
    // test needs the count to be read no earlier than the first opening.
    store->SetData("RewardOpenedCount", std::int32_t{9});
    manager->OnRewardOpen.Invoke();
    manager->OnRewardOpen.Invoke();
    EXPECT_EQ(analytics->Names(), (std::vector<std::string>{"user_opened_reward", "user_opened_reward_10",
                                                            "user_opened_reward"}));
}

// A damaged value under the key counts as no openings yet; the opening is still reported.
TEST_F(AdStatisticsTest, WrongStoredTypeIsReplacedAndCounted) {
    store->SetData("RewardOpenedCount", true);
    manager->OnRewardOpen.Invoke();
    // Reads the raw entry instead of using GetData, whose fallback to a default could hide a value
    // that still has the wrong type. Here std::get throws unless an Int32 has replaced the
    // Boolean.
    EXPECT_EQ(std::get<std::int32_t>(*store->data.Dict().Find("RewardOpenedCount")), 1);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error,
                              "Damaged save value: Value of key \"RewardOpenedCount\" is Boolean, not Int32; "
                              "using the default"));
}

TEST_F(AdStatisticsTest, ClicksAreLoggedAndListenersStopWhenInactive) {
    manager->OnAdsClicked.Invoke();
    EXPECT_EQ(analytics->Names(), std::vector<std::string>{"user_clicked_to_ad"});
    // Both components sit on this one object, so deactivating it must silence the click listener
    // and the opening counter together.
    stats->gameObject()->SetActive(false);
    manager->OnAdsClicked.Invoke();
    manager->OnRewardOpen.Invoke();
    EXPECT_EQ(analytics->sent.size(), 1u);
    EXPECT_EQ(stats->RewardOpenedCount(), 0);
}

}  // namespace
