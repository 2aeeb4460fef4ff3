/*
 * Loads the icon table twice over: the shipped one must be large and free of repeated names, while
 * a faulty or absent one must yield no icons and log an error naming the path.
 */
#include "scenes/icon_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/log.h"
#include "scenes/game_content.h"

namespace {

TEST(IconTableTest, ShippedTableHasEnoughDistinctPictures) {
    const auto icons = Content::LoadIconTable(Content::ContentDir() + "/art/icons.json");
    std::set<std::string> names;
    for (const auto& t : icons) names.insert(t.name);
    EXPECT_GE(icons.size(), 40u);
    EXPECT_EQ(names.size(), icons.size()) << "every icon must look different";
}

TEST(IconTableTest, BadFileIsNamedAndGivesNoIcons) {
    const std::string path = ::testing::TempDir() + "/icons_bad.json";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // loader opens it.
    std::ofstream(path) << R"({"icons": [{"sprite": "emoji:x"}, {"name": "no sprite"}]})";
    Platform::LogCapture logs;
    EXPECT_TRUE(Content::LoadIconTable(path).empty());
    // Entries count from zero, so icons[1] is the second one.
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, path + ": icons[1].sprite: missing field"));
    EXPECT_TRUE(Content::LoadIconTable(path + ".missing").empty());
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, path + ".missing: cannot open the file"));
}

}  // namespace
