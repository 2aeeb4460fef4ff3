#pragma once
// The analytics client: named events with parameters and user properties, plus the check
// of what the client needs on the device before it may be used. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Platform::Analytics {

struct Parameter {
    std::string name;
    std::variant<std::string, std::int64_t> value;
};

enum class DependencyStatus { Available, Disabled, Missing, Outdated, Other };
// The status as its member name ("Available", "Missing", ...).
const char* DependencyStatusName(DependencyStatus status);

class IAnalyticsService {
  public:
    virtual ~IAnalyticsService() = default;
    // Checks (and where it can, fixes) what the client depends on; the answer may come on
    // any thread.
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
    // The client's own name for its predefined app-open event.
    virtual std::string AppOpenEventName() const = 0;
    virtual void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
};

// The client the game uses, installed by the game. Until one is set, Get logs a warning once and
// answers with a client that drops every event and reports its dependencies missing.
class AnalyticsService {
  public:
    static IAnalyticsService& Get();
    // Null uninstalls the client.
    static void Set(std::shared_ptr<IAnalyticsService> service);
    // Whether a client was set (the dropping fallback does not count).
    static bool Installed();
};

}  // namespace Platform::Analytics
