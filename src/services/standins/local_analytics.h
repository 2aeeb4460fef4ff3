#pragma once
// A local analytics sink: every event and user property becomes one JSON line appended to
// "analytics.jsonl" in the data folder, so a session's analytics can be read back and
// checked. The dependency check answers with a status that tests may choose.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/analytics_service.h"

namespace Services::Standins {

namespace Analytics = Platform::Analytics;

class LocalAnalyticsSink final : public Analytics::IAnalyticsService {
  public:
    static constexpr const char* kFileName = "analytics.jsonl";

    void CheckAndFixDependencies(std::function<void(Analytics::DependencyStatus)> done) override;
    std::string AppOpenEventName() const override { return "app_open"; }
    void LogEvent(const std::string& name, const std::vector<Analytics::Parameter>& parameters) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;

    // What the next dependency check reports.
    void SetDependencyStatus(Analytics::DependencyStatus status) { _status = status; }
    // The file lines are appended to: the data folder at the moment of writing.
    static std::string FilePath();
    std::size_t LinesWritten() const { return _lines; }

  private:
    void Append(const std::string& line);
    Analytics::DependencyStatus _status = Analytics::DependencyStatus::Available;
    std::size_t _lines = 0;
    bool _warned = false;
};

}  // namespace Services::Standins
