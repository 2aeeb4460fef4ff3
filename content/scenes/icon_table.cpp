/*
 * Reads the tile icons from a JSON file, all or nothing. ReadIconTable walks the entries in file
 * order and lets the document gather the problems; a single one is enough to return an empty list.
 * LoadIconTable wraps it and logs the problems, so its caller learns of a failure only by the
 * empty list.
 */
#include "scenes/icon_table.h"

#include "platform/log.h"
#include "shell/content_reader.h"

namespace Content {

std::vector<Platform::Texture> ReadIconTable(const std::string& path, std::vector<std::string>& problems) {
    ContentData::Document doc = ContentData::Document::Load(path);
    std::vector<Platform::Texture> out;
    const ContentData::Node root = doc.Root();
    if (root.Exists() && root.Keys({"about", "tileSprite", "icons"})) {
        if (root["about"].Exists()) root["about"].String();
        if (root["tileSprite"].Exists()) root["tileSprite"].String();
        const std::vector<ContentData::Node> icons = root["icons"].Items(4096);
        // The IsArray test keeps this message for a list that is there but empty.
        if (root["icons"].IsArray() && icons.empty()) root["icons"].Fail("lists no icons");
        for (const ContentData::Node& icon : icons) {
            if (!icon.Keys({"name", "sprite"})) continue;
            // The name is what a level and the tool call the icon by.
            if (const auto name = icon["name"].String(); name && name->empty()) icon["name"].Fail("is empty");
            const std::optional<std::string> sprite = icon["sprite"].String();
            if (sprite && sprite->empty()) icon["sprite"].Fail("names no picture");
            // An entry with an empty sprite is still added here, but its failure makes the whole
            // list be dropped below.
            if (sprite) out.push_back({*sprite});
        }
    }
    if (!doc.Ok()) {
        problems.insert(problems.end(), doc.Problems().begin(), doc.Problems().end());
        return {};
    }
    return out;
}

std::vector<Platform::Texture> LoadIconTable(const std::string& path) {
    std::vector<std::string> problems;
    std::vector<Platform::Texture> out = ReadIconTable(path, problems);
    for (const std::string& p : problems) Platform::Log::Error("{0}", p);
    return out;
}

}  // namespace Content
