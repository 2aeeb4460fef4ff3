#pragma once
// Every content file the game reads (icons, levels, texts, reward tables, the farm, layouts),
// read once at start-up into plain data that nothing changes afterwards. The start-up check
// judges these very objects and the scenes are built from them, so the check and the game can
// never disagree about what a file says, and no file is parsed twice in a run.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pets/catalogue.h"
#include "platform/render.h"
#include "puzzle/level_template.h"
#include "rewards/reward_tables.h"
#include "shell/text_localize.h"

namespace ContentData {
class Document;
}

namespace Content {

struct ContentCatalogue {
    std::string dir;
    // False when `dir` is no folder at all; everything below is then empty.
    bool folderFound = false;

    // No icons when the table has any problem (the game then deals its built-in ones).
    std::vector<Platform::Texture> icons;
    std::vector<std::string> iconProblems;

    Puzzle::SequenceReport levels;

    struct TextSource {
        std::string path;  // as the check names it
        std::string name;  // "texts/<file>.json", as the game's log names it
        Localization::TextFile file;
    };
    // In file name order.
    std::vector<TextSource> texts;
    // Problems of the folder itself (unreadable, empty, a file the scenes need is missing).
    std::vector<std::string> textFolderProblems;

    Rewards::SpinTable spin;
    Rewards::DailyTable daily;
    std::vector<std::string> rewardProblems;

    Pet::FarmCatalogue farm;
    std::vector<std::string> farmProblems;

    // content/ui/<name>.json by name; a layout's problems are kept in its document.
    std::map<std::string, std::shared_ptr<ContentData::Document>> layouts;
    std::vector<std::string> layoutProblems;
};

// Reads every content file of `dir` once.
std::shared_ptr<const ContentCatalogue> ReadContent(const std::string& dir);

// Makes `content` the catalogue of this run (CreateAssets does, before any scene is built).
void InstallCatalogue(std::shared_ptr<const ContentCatalogue> content);
// The catalogue of this run; an empty one (logged) when none was installed.
const ContentCatalogue& Catalogue();
// The same catalogue held, for what keeps a part of it for the run instead of a copy; null
// when none was installed.
std::shared_ptr<const ContentCatalogue> SharedCatalogue();

}  // namespace Content
