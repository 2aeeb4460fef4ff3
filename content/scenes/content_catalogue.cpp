/*
 * Reads a content folder into one ContentCatalogue and keeps it as a data asset for the run.
 * ReadContent fills the struct part by part and collects problems beside the data, so one broken
 * file does not stop the others from being read. InstallCatalogue stores the shared pointer in a
 * CatalogueAsset, where Catalogue and SharedCatalogue look it up. Installing has to come before
 * the first lookup, since a lookup does not read the disk.
 */
#include "scenes/content_catalogue.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "platform/log.h"
#include "platform/object.h"
#include "scenes/content_check.h"
#include "scenes/icon_table.h"
#include "scenes/ui_builders.h"
#include "shell/content_reader.h"

namespace Content {

namespace fs = std::filesystem;

namespace {

// The run's catalogue lives with the other data assets, so clearing them between tests drops it
// too and no test builds a scene from another's content.
class CatalogueAsset : public Platform::DataAsset {
  public:
    std::shared_ptr<const ContentCatalogue> content;
};

void ReadTexts(const fs::path& dir, ContentCatalogue& out) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A failure while stepping through the folder lands in ec and ends the loop; the whole folder
    // then counts as unreadable, even the files already found.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    if (ec) {
        out.textFolderProblems.push_back(
            fmt::format("{}: cannot read the folder: {}", dir.string(), ec.message()));
        return;
    }
    if (files.empty()) out.textFolderProblems.push_back(fmt::format("{}: holds no text files", dir.string()));
    for (const char* name : kTextFileNames)
        if (std::none_of(files.begin(), files.end(), [&](const fs::path& p) { return p.stem() == name; }))
            out.textFolderProblems.push_back(
                fmt::format("{}: missing; the scenes read it", (dir / name).string() + ".json"));
    // A directory iterator promises no order. Sorting fixes which file comes first, and so which
    // one CheckTexts names as the first definition of a doubled key.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        ContentCatalogue::TextSource source;
        source.path = path.string();
        source.name = "texts/" + path.filename().string();
        source.file = Localization::ReadTextFile(source.path, source.path);
        out.texts.push_back(std::move(source));
    }
}

}  // namespace

std::shared_ptr<const ContentCatalogue> ReadContent(const std::string& dir) {
    auto out = std::make_shared<ContentCatalogue>();
    out->dir = dir;
    const fs::path root(dir);
    out->folderFound = fs::is_directory(root);
    if (!out->folderFound) return out;

    out->icons = ReadIconTable((root / "art" / "icons.json").string(), out->iconProblems);
    out->levels = Puzzle::ReadLevelSequence(root / "levels");
    ReadTexts(root / "texts", *out);
    out->spin = Rewards::ReadSpinTable(dir, out->rewardProblems);
    out->daily = Rewards::ReadDailyTable(dir, out->rewardProblems);
    out->farm = Pet::LoadFarmCatalogue(dir, out->farmProblems);
    out->layouts = ReadUiFolder(dir, out->layoutProblems);
    return out;
}

void InstallCatalogue(std::shared_ptr<const ContentCatalogue> content) {
    // A second install reuses the asset and replaces its content. A reference taken from
    // Catalogue() before that stays valid only while someone still holds the old pointer.
    auto* asset = Platform::Assets::Locate<CatalogueAsset>();
    if (!asset) asset = Platform::Assets::Provide<CatalogueAsset>();
    asset->content = std::move(content);
}

std::shared_ptr<const ContentCatalogue> SharedCatalogue() {
    const auto* asset = Platform::Assets::Locate<CatalogueAsset>();
    return asset ? asset->content : nullptr;
}

const ContentCatalogue& Catalogue() {
    if (const auto* asset = Platform::Assets::Locate<CatalogueAsset>(); asset && asset->content)
        return *asset->content;
    // Static, so the reference given back outlives the call.
    static const ContentCatalogue kEmpty;
    Platform::Log::Error("The content catalogue is missing; was Content::CreateAssets() called?");
    return kEmpty;
}

}  // namespace Content
