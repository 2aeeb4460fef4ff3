#include "scenes/content_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/parallel.h"
#include "puzzle/level_builder.h"
#include "puzzle/level_template.h"
#include "scenes/content_catalogue.h"
#include "scenes/ui_builders.h"
#include "shell/content_reader.h"
#include "shell/text_localize.h"

namespace Content {

namespace fs = std::filesystem;

namespace {

void CheckTexts(const ContentCatalogue& content, std::vector<std::string>& problems) {
    problems.insert(problems.end(), content.textFolderProblems.begin(), content.textFolderProblems.end());
    std::map<std::string, std::string> definedIn;
    for (const ContentCatalogue::TextSource& source : content.texts) {
        const std::string& name = source.path;
        const Localization::TextFile& file = source.file;
        problems.insert(problems.end(), file.problems.begin(), file.problems.end());
        for (const auto& [key, texts] : file.texts) {
            if (const auto [it, fresh] = definedIn.emplace(key, name); !fresh)
                problems.push_back(fmt::format("{}: {}: already defined in {}", name, key, it->second));
            std::set<std::string> given;
            for (const auto& t : texts) {
                const std::string code = Localization::LanguageCode(t.language);
                if (!given.insert(code).second)
                    problems.push_back(fmt::format("{}: {}.{}: given twice", name, key, code));
                if (t.text.empty()) problems.push_back(fmt::format("{}: {}.{}: empty text", name, key, code));
            }
            // Every text comes in each language the settings offer.
            for (const Localization::SystemLanguage language : Localization::kShippedLanguages)
                if (const std::string code = Localization::LanguageCode(language); !given.contains(code))
                    problems.push_back(
                        fmt::format("{}: {}.{}: missing field (every text needs all {} languages)", name, key,
                                    code, Localization::kShippedLanguages.size()));
        }
    }
}

}  // namespace

std::vector<std::string> CheckContent(const ContentCatalogue& content) {
    std::vector<std::string> problems;
    if (!content.folderFound) {
        problems.push_back(fmt::format("{}: not a content folder", content.dir));
        return problems;
    }
    const fs::path root(content.dir);

    problems.insert(problems.end(), content.iconProblems.begin(), content.iconProblems.end());
    // With a broken table the game would deal its built-in icons; judge the levels against those
    // so their own problems still show.
    const int iconCount =
        static_cast<int>(content.icons.empty() ? Puzzle::DefaultIconTextures().size() : content.icons.size());

    const Puzzle::SequenceReport& levels = content.levels;
    problems.insert(problems.end(), levels.problems.begin(), levels.problems.end());
    std::set<std::string> judged;
    std::vector<const Puzzle::LevelTemplate*> templates;
    for (const auto* list : {&levels.sequence.levelUp, &levels.sequence.loop})
        for (const Puzzle::LevelTemplate& t : *list)
            if (judged.insert(t.sourceName).second) templates.push_back(&t);
    // Each template is judged on its own, a few at once; their problems are told in order.
    std::vector<std::vector<std::string>> found(templates.size());
    Platform::ParallelFor(templates.size(), 4, [&](std::size_t i) {
        found[i] = Puzzle::ValidateTemplate(*templates[i], iconCount);
    });
    for (auto& list : found)
        for (std::string& p : list) problems.push_back(std::move(p));

    CheckTexts(content, problems);
    problems.insert(problems.end(), content.rewardProblems.begin(), content.rewardProblems.end());
    // The farm's species, eggs and foods, and the texts they name.
    problems.insert(problems.end(), content.farmProblems.begin(), content.farmProblems.end());

    problems.insert(problems.end(), content.layoutProblems.begin(), content.layoutProblems.end());
    // A key a scene reads that its layout lacks would build that piece at a default size.
    for (const auto& [name, keys] : DeclaredLayoutKeys()) {
        const auto layout = content.layouts.find(name);
        if (layout == content.layouts.end() || !layout->second->Root().IsObject()) continue;
        for (const std::string& key : keys)
            if (!layout->second->Root()[key].Exists())
                problems.push_back(
                    fmt::format("{}: {}: missing field; the scene reads it", layout->second->Source(), key));
    }
    // Every layout a scene declares keys of must be there; any other file of the folder is read
    // and judged all the same.
    for (const auto& [name, keys] : DeclaredLayoutKeys())
        if (!content.layouts.contains(name))
            problems.push_back(
                fmt::format("{}: missing; the scenes read it", (root / "ui" / name).string() + ".json"));
    return problems;
}

std::vector<std::string> CheckContent(const std::string& dir) {
    return CheckContent(*ReadContent(dir));
}

bool ContentIsSound(const ContentCatalogue& content, std::FILE* err) {
    const std::vector<std::string> problems = CheckContent(content);
    if (problems.empty()) return true;
    for (const std::string& p : problems) fmt::print(err, "{}\n", p);
    fmt::print(err, "tile-meadow: the content in {} has {} problem(s); not starting\n", content.dir,
               problems.size());
    std::fflush(err);
    return false;
}

}  // namespace Content
