#pragma once
// All analytics go through one controller, reachable as AnalyticController::Instance() once
// it is set up. Every event is mirrored as a diagnostic log line in every build; only release
// builds (after set-up) send it to the analytics client. The game's vocabulary of events is
// AnalyticControllerExtension: fixed names, no parameters.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace Analytics {

using StringParameters = std::vector<std::pair<std::string, std::string>>;
using IntParameters = std::vector<std::pair<std::string, std::int64_t>>;

class AnalyticController : public Platform::DataAsset {
  public:
    static constexpr const char* ParamLocalTime = "local_time";
    static constexpr const char* ParamAppVersionName = "app_version_name";

    // The controller that last ran Setup; null until then.
    static AnalyticController* Instance() { return _instance.Get(); }

    bool Initialized() const { return _initialized; }
    // False in a development build; otherwise Initialized.
    bool EnableLog() const;

    // Makes this the instance and sends the app-open event with the local time and version.
    void Setup();

    void LogEvent(const std::string& eventName);
    void LogEvent(const std::string& eventName, const StringParameters& parameters);
    void LogEvent(const std::string& eventName, const IntParameters& parameters);
    void LogEvent(const std::string& eventName, const std::string& paramName, const std::string& paramValue);
    void LogEvent(const std::string& eventName, const std::string& paramName, std::int64_t paramValue);
    // The diagnostic line of an event (written whether or not the event is sent).
    static void DebugLogEvent(const std::string& eventName, const StringParameters& parameters);
    // The text of that line.
    static std::string DebugLogText(const std::string& eventName, const StringParameters& parameters);
    void SetUserProperty(const std::string& keyName, const std::string& property);

  private:
    static inline Platform::Ref<AnalyticController> _instance;
    bool _initialized = false;
};

// The named events of the game. Each goes through the instance's LogEvent(eventName); before
// set-up there is no instance and the event is dropped (neither logged nor sent).
class AnalyticControllerExtension {
  public:
    static constexpr const char* PassedLevel = "passed_level_{0}";
    static constexpr const char* RewardAddGold = "reward_add_gold";
    static constexpr const char* UseChallenge = "play_challenge_mode";
    static constexpr const char* GotChallengePrize = "got_challenge_prize";
    static constexpr const char* ClickToFeedPet = "click_to_feed_pet";
    static constexpr const char* SellPet = "sell_pet";
    static constexpr const char* BuyEgg = "buy_egg_{0}";
    static constexpr const char* BuyPetFood = "buy_food_pet";
    static constexpr const char* TimeSkipHatchEgg = "time_skip_hatch_egg";
    static constexpr const char* RewardOpened = "user_opened_reward";
    static constexpr const char* RewardOpenedCount = "user_opened_reward_{0}";
    static constexpr const char* ClickedToAd = "user_clicked_to_ad";
    static constexpr const char* Share = "share";
    static constexpr const char* OpenRateLink = "open_rate_link";

    // Sent only for indexes 0 to 9 and for multiples of 10 up to 150.
    static bool IsPassedLevelLogged(int levelIndex);
    // The level index being left (before it changes).
    static void LogPassedLevel(int levelIndex);
    static void LogRewardAddGold();
    static void LogUseChallenge();
    static void LogGotChallengePrize();
    static void LogClickToFeedPet();
    static void LogSellPet();
    // The star of the egg's target pet as its value (Common 0, Rare 1, Epic 2, Legendary 3).
    static void LogBuyEgg(int targetPetStar);
    // Any egg that tells its target pet's star.
    template <typename EggData>
    requires requires(const EggData& e) { static_cast<int>(e.TargetPetStar()); }
    static void LogBuyEgg(const EggData& eggData) { LogBuyEgg(static_cast<int>(eggData.TargetPetStar())); }
    static void LogBuyPetFood();
    static void LogTimeSkipHatchEgg();
    static void LogRewardOpened();
    static void LogRewardOpened(int openedCount);
    static void LogClickedToAd();
    static void LogShare();
    static void LogOpenRateLink();

    // A star as text: its member name, or the number for a value with no name.
    static std::string PetStarName(int star);
    // Fills {0} of a pattern.
    static std::string Format(const char* pattern, const std::string& value);

  private:
    static void Send(const std::string& eventName);
};

// Waits for the analytics client to report that what it needs is in place, then raises
// onInitialized (wired at design time to AnalyticController::Setup).
class AnalyticsInitialization : public Platform::Component {
    TM_COMPONENT(AnalyticsInitialization)
  public:
    Platform::EventSlot<> onInitialized;
    void Start() override;
};

}  // namespace Analytics
