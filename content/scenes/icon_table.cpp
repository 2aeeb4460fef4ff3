#include "scenes/icon_table.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace Content {

std::vector<Platform::Texture> LoadIconTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Platform::Log::Error("{0}: cannot be read", path);
        return {};
    }
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("icons") || !doc["icons"].is_array()) {
        Platform::Log::Error("{0}: expected an object with an \"icons\" array", path);
        return {};
    }
    std::vector<Platform::Texture> out;
    for (std::size_t i = 0; i < doc["icons"].size(); ++i) {
        const auto& icon = doc["icons"][i];
        if (!icon.is_object() || !icon.contains("sprite") || !icon["sprite"].is_string()) {
            Platform::Log::Error("{0}: icons[{1}].sprite: expected a text", path, i);
            return {};
        }
        out.push_back({icon["sprite"].get<std::string>()});
    }
    return out;
}

}  // namespace Content
