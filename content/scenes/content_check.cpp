#include "scenes/content_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "pets/catalogue.h"
#include "puzzle/level_builder.h"
#include "puzzle/level_template.h"
#include "rewards/reward_tables.h"
#include "scenes/icon_table.h"
#include "scenes/ui_builders.h"
#include "shell/text_localize.h"

namespace Content {

namespace fs = std::filesystem;

namespace {

void CheckTexts(const fs::path& dir, std::vector<std::string>& problems) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    if (ec) {
        problems.push_back(fmt::format("{}: cannot read the folder: {}", dir.string(), ec.message()));
        return;
    }
    if (files.empty()) problems.push_back(fmt::format("{}: holds no text files", dir.string()));
    for (const char* name : kTextFileNames)
        if (std::none_of(files.begin(), files.end(), [&](const fs::path& p) { return p.stem() == name; }))
            problems.push_back(
                fmt::format("{}: missing; the scenes read it", (dir / name).string() + ".json"));
    std::sort(files.begin(), files.end());
    std::map<std::string, std::string> definedIn;
    for (const fs::path& path : files) {
        const std::string name = path.string();
        Localization::TextFile file = Localization::ReadTextFile(name, name);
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
            for (const char* code : kTextLanguages)
                if (!given.contains(code))
                    problems.push_back(
                        fmt::format("{}: {}.{}: missing field (every text needs all {} languages)", name, key,
                                    code, std::size(kTextLanguages)));
        }
    }
}

}  // namespace

std::vector<std::string> CheckContent(const std::string& dir) {
    std::vector<std::string> problems;
    const fs::path root(dir);
    if (!fs::is_directory(root)) {
        problems.push_back(fmt::format("{}: not a content folder", dir));
        return problems;
    }

    std::vector<std::string> iconProblems;
    const auto icons = ReadIconTable((root / "art" / "icons.json").string(), iconProblems);
    problems.insert(problems.end(), iconProblems.begin(), iconProblems.end());
    // With a broken table the game would deal its built-in icons; judge the levels against those
    // so their own problems still show.
    const int iconCount =
        static_cast<int>(icons.empty() ? Puzzle::DefaultIconTextures().size() : icons.size());

    Puzzle::SequenceReport levels = Puzzle::ReadLevelSequence(root / "levels");
    problems.insert(problems.end(), levels.problems.begin(), levels.problems.end());
    std::set<std::string> judged;
    for (const auto* list : {&levels.sequence.levelUp, &levels.sequence.loop})
        for (const Puzzle::LevelTemplate& t : *list)
            if (judged.insert(t.sourceName).second)
                for (std::string& p : Puzzle::ValidateTemplate(t, iconCount))
                    problems.push_back(std::move(p));

    CheckTexts(root / "texts", problems);
    Rewards::CheckRewardTables(dir, problems);
    // The farm's species, eggs and foods, and the texts they name.
    Pet::LoadFarmCatalogue(dir, problems);

    const auto layouts = ReadUiFolder(dir, problems);
    for (const char* name : kUiLayoutNames)
        if (!layouts.contains(name))
            problems.push_back(
                fmt::format("{}: missing; the scenes read it", (root / "ui" / name).string() + ".json"));
    return problems;
}

bool ContentIsSound(const std::string& dir, std::FILE* err) {
    const std::vector<std::string> problems = CheckContent(dir);
    if (problems.empty()) return true;
    for (const std::string& p : problems) fmt::print(err, "{}\n", p);
    fmt::print(err, "tile-meadow: the content in {} has {} problem(s); not starting\n", dir, problems.size());
    std::fflush(err);
    return false;
}

}  // namespace Content
