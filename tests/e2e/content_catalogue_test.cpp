// The start-up check and the game are built from one reading of the content: a file parsed twice
// is wasted start-up time and, worse, two readings that may disagree.
#include "scenes/content_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game_fixture.h"
#include "scenes/content_check.h"
#include "scenes/game_content.h"
#include "scenes/ui_builders.h"
#include "shell/content_reader.h"

namespace E2E {
namespace {

class ContentCatalogueTest : public GameTest {};

TEST_F(ContentCatalogueTest, FromTheCheckToThePlayingGameEveryFileIsReadOnce) {
    Stop();
    ContentData::Document::ResetLoadCounts();
    content = Content::ReadContent(Content::ContentDir());
    ASSERT_EQ(Content::CheckContent(*content), std::vector<std::string>{});
    Start();

    const std::map<std::string, int> counts = ContentData::Document::LoadCounts();
    for (const auto& [file, times] : counts) EXPECT_EQ(times, 1) << file;
    // The files that used to be read by several scenes are among them.
    const std::filesystem::path dir = std::filesystem::absolute(Content::ContentDir()).lexically_normal();
    for (const char* file : {"pets/farm.json", "rewards/spin.json", "rewards/daily.json", "art/icons.json",
                             "levels/sequence.json", "texts/shell.json", "ui/farm_scene.json"})
        EXPECT_TRUE(counts.contains((dir / file).string())) << file;
}

// The start-up check knows a layout lacks a key only from the declared table; a key read but not
// declared would slip past it.
TEST_F(ContentCatalogueTest, EveryLayoutKeyTheScenesReadIsDeclaredForTheCheck) {
    const auto& declared = Content::DeclaredLayoutKeys();
    const auto asked = Content::AskedLayoutKeys();
    ASSERT_TRUE(asked.contains("farm_scene")) << "the game scene was built";
    for (const auto& [layout, keys] : asked)
        for (const std::string& key : keys) {
            const auto it = declared.find(layout);
            EXPECT_TRUE(it != declared.end() &&
                        std::find(it->second.begin(), it->second.end(), key) != it->second.end())
                << "ui/" << layout << ".json: " << key;
        }
}

// A builder's keys reach the check only when its file is linked into the program; a layout the
// check holds no keys for would pass it with any field missing.
TEST(LayoutKeys, EveryLayoutInTheFolderHasItsKeysDeclared) {
    const auto& declared = Content::DeclaredLayoutKeys();
    const std::filesystem::path ui = std::filesystem::path(Content::ContentDir()) / "ui";
    int layouts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ui)) {
        if (entry.path().extension() != ".json") continue;
        ++layouts;
        const auto it = declared.find(entry.path().stem().string());
        EXPECT_TRUE(it != declared.end() && !it->second.empty()) << entry.path();
    }
    EXPECT_GT(layouts, 0) << ui;
}

}  // namespace
}  // namespace E2E
