#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scenes/game_content.h"

namespace {

namespace fs = std::filesystem;

// A prefix laid out as the package installs it: games/ and bin/ beside share/tile-meadow.
class InstalledContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _root = fs::path(::testing::TempDir()) / ("installed_content_" + std::to_string(::getpid()));
        fs::remove_all(_root);
        fs::create_directories(_root / "usr/games");
        fs::create_directories(_root / "usr/bin");
        fs::create_directories(_root / "usr/share/tile-meadow/texts");
        fs::create_directories(_root / "opt/tm/bin");
        fs::create_directories(_root / "opt/tm/share/tile-meadow/levels");  // no texts: not content
        std::ofstream(_root / "usr/share/tile-meadow/texts/shell.json") << "{}";
    }
    void TearDown() override { fs::remove_all(_root); }
    fs::path _root;
};

TEST_F(InstalledContentTest, FoundBesideTheProgramOnlyWhenItHoldsTheTexts) {
    const std::string content = fs::weakly_canonical(_root / "usr/share/tile-meadow").string();
    struct Case {
        std::string exe;
        std::string want;
    } cases[] = {
        {(_root / "usr/games/tile-meadow").string(), content},
        {(_root / "usr/bin/tile-meadow-levels").string(), content},
        // A program reached through a path with dots still finds the same folder.
        {(_root / "usr/games/../bin/tile-meadow-levels").string(), content},
        {(_root / "opt/tm/bin/tile-meadow").string(), ""},
        {(_root / "nowhere/bin/tile-meadow").string(), ""},
        {"tile-meadow", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Content::InstalledContentDir(c.exe), c.want) << c.exe;
}

TEST(ContentDirTest, BuildTreeReadsTheSourceTreeAndTheEnvironmentOverrides) {
    const char* before = std::getenv("TILE_MEADOW_CONTENT");
    const std::string saved = before ? before : "";
    ::unsetenv("TILE_MEADOW_CONTENT");
    // The test program lives in the build tree, where no share/tile-meadow lies beside it.
    EXPECT_EQ(Content::ContentDir(), Content::BuiltInContentDir());
    ::setenv("TILE_MEADOW_CONTENT", "/elsewhere/content", 1);
    EXPECT_EQ(Content::ContentDir(), "/elsewhere/content");
    if (before)
        ::setenv("TILE_MEADOW_CONTENT", saved.c_str(), 1);
    else
        ::unsetenv("TILE_MEADOW_CONTENT");
}

}  // namespace
