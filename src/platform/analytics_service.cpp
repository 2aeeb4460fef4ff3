/*
 * Names dependency states and keeps the single analytics client in a static slot. Get fills an
 * empty slot with a client that drops events, marks it with g_fallback and returns the slot's
 * object. Set replaces the object and clears the mark, so Installed is true only for a client that
 * was passed in.
 */
#include "platform/analytics_service.h"

#include "platform/log.h"

namespace Platform::Analytics {

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::Disabled:
            return "Disabled";
        case DependencyStatus::Missing:
            return "Missing";
        case DependencyStatus::Outdated:
            return "Outdated";
        case DependencyStatus::Other:
            return "Other";
    }
    // Reached only by a value outside the enumerators, such as one cast from an int.
    return "Other";
}

namespace {

// What the game gets when nobody installed a client: events go nowhere, and the dependency check
// says so, so the game's analytics stays switched off.
class NoAnalytics final : public IAnalyticsService {
  public:
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override {
        // Runs done before returning, so the caller must be ready for the answer when it asks.
        if (done) done(DependencyStatus::Missing);
    }
    std::string AppOpenEventName() const override { return "app_open"; }
    void LogEvent(const std::string&, const std::vector<Parameter>&) override {}
    void SetUserProperty(const std::string&, const std::string&) override {}
};

bool g_fallback = false;

std::shared_ptr<IAnalyticsService>& Current() {
    static std::shared_ptr<IAnalyticsService> service;
    return service;
}
}  // namespace

IAnalyticsService& AnalyticsService::Get() {
    auto& s = Current();
    if (!s) {
        Log::Warning("No analytics service installed; events are dropped");
        s = std::make_shared<NoAnalytics>();
        g_fallback = true;
    }
    return *s;
}

// A reference from an earlier Get is good only until here, unless someone else still owns that
// client.
void AnalyticsService::Set(std::shared_ptr<IAnalyticsService> service) {
    Current() = std::move(service);
    g_fallback = false;
}

bool AnalyticsService::Installed() {
    return Current() && !g_fallback;
}

}  // namespace Platform::Analytics
