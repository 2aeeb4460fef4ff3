/*
 * Writes each event to the log and, when sending is enabled, passes it to the analytics client.
 * AnalyticsInitialization asks the client about its dependencies and raises its slot on success;
 * Setup then makes a controller the shared instance and opens the gate that EnableLog tests. The
 * named events build a fixed name, sometimes with a value inside it, and go through Send to that
 * instance. Until Setup has run, Send finds no instance and does nothing.
 */
#include "services/analytic_controller.h"

#include "platform/analytics_service.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/main_thread.h"

namespace Analytics {

namespace Client = Platform::Analytics;

// ---------------------------------------------------------------- AnalyticController
bool AnalyticController::EnableLog() const {
    // The build type is tested first, so a development build sends nothing even after Setup,
    // though its log lines still appear.
    if (Platform::Application::IsDebugBuild()) return false;
    return _initialized;
}

void AnalyticController::Setup() {
    _instance = this;
    Platform::Log::Info("AnalyticController Initializing!");
    // Must be set before the app-open event below. LogEvent asks EnableLog, which would otherwise
    // still answer false, and the event would reach the log but not the client.
    _initialized = true;
    LogEvent(Client::AnalyticsService::Get().AppOpenEventName(),
             StringParameters{{ParamLocalTime, Platform::Clock::Now().ToString()},
                              {ParamAppVersionName, Platform::Application::Version()}});
    Platform::Log::Info("AnalyticController Initialized!");
}

// Event "a" with parameters x=1 and y=2 gives "[Analytics] EventName:a => (x, 1)", a line break,
// "(y, 2)" and a final line break. Without parameters the text ends after the name, with no arrow.
std::string AnalyticController::DebugLogText(const std::string& eventName,
                                             const StringParameters& parameters) {
    std::string line = "[Analytics] EventName:" + eventName;
    if (parameters.empty()) return line;
    line += " => ";
    for (const auto& [name, value] : parameters) {
        line += "(";
        line += name;
        line += ", ";
        line += value;
        line += ")\n";
    }
    return line;
}

void AnalyticController::DebugLogEvent(const std::string& eventName, const StringParameters& parameters) {
    Platform::Log::Write(Platform::LogLevel::Info, nullptr, DebugLogText(eventName, parameters));
}

void AnalyticController::LogEvent(const std::string& eventName) {
    DebugLogEvent(eventName, {});
    if (EnableLog()) Client::AnalyticsService::Get().LogEvent(eventName, {});
}

void AnalyticController::LogEvent(const std::string& eventName, const StringParameters& parameters) {
    // Logged before the gate, so the line exists even when the event is not sent.
    DebugLogEvent(eventName, parameters);
    if (!EnableLog()) return;
    std::vector<Client::Parameter> sent;
    sent.reserve(parameters.size());
    for (const auto& [name, value] : parameters) sent.push_back({name, value});
    Client::AnalyticsService::Get().LogEvent(eventName, sent);
}

void AnalyticController::LogEvent(const std::string& eventName, const IntParameters& parameters) {
    // The text copy serves the log line only. The client gets the original integers from the
    // second loop, so the values keep their numeric type.
    StringParameters text;
    text.reserve(parameters.size());
    for (const auto& [name, value] : parameters) text.emplace_back(name, std::to_string(value));
    DebugLogEvent(eventName, text);
    if (!EnableLog()) return;
    std::vector<Client::Parameter> sent;
    sent.reserve(parameters.size());
    for (const auto& [name, value] : parameters) sent.push_back({name, value});
    Client::AnalyticsService::Get().LogEvent(eventName, sent);
}

void AnalyticController::LogEvent(const std::string& eventName, const std::string& paramName,
                                  const std::string& paramValue) {
    // Naming the vector type selects the string overload, which does both the logging and the
    // sending; a call adds no second log line.
    LogEvent(eventName, StringParameters{{paramName, paramValue}});
}

void AnalyticController::LogEvent(const std::string& eventName, const std::string& paramName,
                                  std::int64_t paramValue) {
    LogEvent(eventName, IntParameters{{paramName, paramValue}});
}

void AnalyticController::SetUserProperty(const std::string& keyName, const std::string& property) {
    // The bracketed markers exist only in the log, to tell a property from an event. The client
    // receives the bare key, under the same gate as events.
    DebugLogEvent("[SetProperty]", StringParameters{{"[Property]" + keyName, property}});
    if (EnableLog()) Client::AnalyticsService::Get().SetUserProperty(keyName, property);
}

// ---------------------------------------------------------------- named events
std::string AnalyticControllerExtension::Format(const char* pattern, const std::string& value) {
    std::string out = pattern;
    const auto at = out.find("{0}");
    // Replaces the first {0} only; 3 is the length of that marker. "buy_egg_{0}" with "Epic" gives
    // "buy_egg_Epic", and a pattern without the marker comes back unchanged.
    if (at != std::string::npos) out.replace(at, 3, value);
    return out;
}

std::string AnalyticControllerExtension::PetStarName(int star) {
    switch (star) {
        case 0:
            return "Common";
        case 1:
            return "Rare";
        case 2:
            return "Epic";
        case 3:
            return "Legendary";
        // A value outside 0 to 3 still gives a usable name: 7 becomes "7", so the event is sent
        // rather than lost.
        default:
            return std::to_string(star);
    }
}

bool AnalyticControllerExtension::IsPassedLevelLogged(int levelIndex) {
    if (levelIndex < 0) return false;
    if (levelIndex < 10) return true;
    // Index 20 passes, 25 fails on the remainder and 160 on the limit. With 0 to 9 and the fifteen
    // tens from 10 to 150, at most 25 different level event names can arise.
    return levelIndex % 10 == 0 && levelIndex <= 150;
}

void AnalyticControllerExtension::Send(const std::string& eventName) {
    // The one place where named events look up the instance. They can therefore be called at any
    // time, with no null test at the call site.
    if (AnalyticController* c = AnalyticController::Instance()) c->LogEvent(eventName);
}

void AnalyticControllerExtension::LogPassedLevel(int levelIndex) {
    // The index becomes part of the event name, so 7 sends "passed_level_7"; a filtered index
    // leaves no log line either.
    if (IsPassedLevelLogged(levelIndex)) Send(Format(PassedLevel, std::to_string(levelIndex)));
}
void AnalyticControllerExtension::LogRewardAddGold() {
    Send(RewardAddGold);
}
void AnalyticControllerExtension::LogUseChallenge() {
    Send(UseChallenge);
}
void AnalyticControllerExtension::LogGotChallengePrize() {
    Send(GotChallengePrize);
}
void AnalyticControllerExtension::LogClickToFeedPet() {
    Send(ClickToFeedPet);
}
void AnalyticControllerExtension::LogSellPet() {
    Send(SellPet);
}
void AnalyticControllerExtension::LogBuyEgg(int targetPetStar) {
    Send(Format(BuyEgg, PetStarName(targetPetStar)));
}
void AnalyticControllerExtension::LogBuyPetFood() {
    Send(BuyPetFood);
}
void AnalyticControllerExtension::LogTimeSkipHatchEgg() {
    Send(TimeSkipHatchEgg);
}
void AnalyticControllerExtension::LogRewardOpened() {
    Send(RewardOpened);
}
void AnalyticControllerExtension::LogRewardOpened(int openedCount) {
    // A count of 3 sends "user_opened_reward_3", a different event from the plain one above;
    // neither overload calls the other.
    Send(Format(RewardOpenedCount, std::to_string(openedCount)));
}
void AnalyticControllerExtension::LogClickedToAd() {
    Send(ClickedToAd);
}
void AnalyticControllerExtension::LogShare() {
    Send(Share);
}
void AnalyticControllerExtension::LogOpenRateLink() {
    Send(OpenRateLink);
}

// ---------------------------------------------------------------- AnalyticsInitialization
void AnalyticsInitialization::Start() {
    Platform::Log::Info("Checking analytics dependencies...");
    // The answer may come on another thread; it is acted on in a later frame on the main one.
    Platform::MainThreadDispatcher::Instance();
    // The answer may arrive after this component is destroyed, so the callback holds a weak
    // reference and not this.
    const Platform::WeakRef self(this);
    Client::AnalyticsService::Get().CheckAndFixDependencies([self](Client::DependencyStatus status) {
        Platform::MainThreadQueue::Post([self, status] {
            // Resolved inside the posted action, on the main thread, just before use. Resolving it
            // in the outer callback would leave time for the component to go away before the
            // drain.
            auto* init = static_cast<AnalyticsInitialization*>(self.Get());
            if (!init) return;
            if (status == Client::DependencyStatus::Available) {
                init->onInitialized.Invoke();
                return;
            }
            // Here onInitialized is not raised, so whatever is wired to it does not run; the log
            // line is the only sign.
            Platform::Log::ErrorCtx(init, "Could not resolve all analytics dependencies: {0}",
                                    Client::DependencyStatusName(status));
        });
    });
}

}  // namespace Analytics
