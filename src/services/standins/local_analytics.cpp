#include "services/standins/local_analytics.h"

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/log.h"

namespace Services::Standins {

using namespace Platform;

void LocalAnalyticsSink::CheckAndFixDependencies(std::function<void(Analytics::DependencyStatus)> done) {
    // Runs the callback before returning, on the caller's thread; an empty one is skipped.
    if (done) done(_status);
}

std::string LocalAnalyticsSink::FilePath() {
    return Files::Combine(Files::PersistentDataPath(), kFileName);
}

void LocalAnalyticsSink::LogEvent(const std::string& name,
                                  const std::vector<Analytics::Parameter>& parameters) {
    nlohmann::ordered_json line;
    line["time"] = Clock::Now().ToIsoString();
    line["event"] = name;
    // Starts as an object so that an event without parameters writes {} and not null.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& p : parameters) {
        // A repeated name keeps its first position but takes the last value.
        if (const auto* s = std::get_if<std::string>(&p.value))
            params[p.name] = *s;
        else
            params[p.name] = std::get<std::int64_t>(p.value);
    }
    line["params"] = std::move(params);
    // Replace bad UTF-8 rather than throw: an odd event text must not cost the line.
    Append(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void LocalAnalyticsSink::SetUserProperty(const std::string& name, const std::string& value) {
    nlohmann::ordered_json line;
    line["time"] = Clock::Now().ToIsoString();
    line["user_property"] = name;
    line["value"] = value;
    Append(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void LocalAnalyticsSink::Append(const std::string& line) {
    const std::string path = FilePath();
    std::string error;
    if (!Files::AppendToFile(path, line + '\n', error)) {
        // Analytics are fire-and-forget; say so once and keep the game going (and never wait on
        // whatever stands in the file's place).
        if (!_warned)
            Log::Warning("Cannot write analytics to {0} ({1})", path, error.substr(path.size() + 1));
        _warned = true;
        return;
    }
    ++_lines;
}

}  // namespace Services::Standins
