#include "platform/analytics_service.h"

#include "platform/standins/local_analytics.h"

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
    return "Other";
}

namespace {
std::shared_ptr<IAnalyticsService>& Current() {
    static std::shared_ptr<IAnalyticsService> service;
    return service;
}
}  // namespace

IAnalyticsService& AnalyticsService::Get() {
    auto& s = Current();
    if (!s) s = std::make_shared<Standins::LocalAnalyticsSink>();
    return *s;
}

void AnalyticsService::Set(std::shared_ptr<IAnalyticsService> service) {
    Current() = std::move(service);
}

}  // namespace Platform::Analytics
