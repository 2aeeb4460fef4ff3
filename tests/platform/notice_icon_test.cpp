// The icon a desktop notice names: the theme name for an installed game, the drawn file's path
// for a game run from its build tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log.h"
#include "platform/notifications.h"

namespace {

namespace fs = std::filesystem;
using Platform::Notifications::LocateNoticeIcon;

TEST(NoticeIconTest, InstalledByThemeNameBuildTreeByPathMissingPictureByThemeNameLogged) {
    const fs::path dir = fs::temp_directory_path() / ("tm_notice_icons_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "hicolor/128x128/apps");
    std::ofstream(dir / "hicolor/128x128/apps/tile-meadow.png") << "png";
    const std::string drawn = (dir / "hicolor/128x128/apps/tile-meadow.png").string();
    struct Case {
        std::string theme;
        std::string buildDir;
        std::string sent;
        bool warned;
    } cases[] = {
        {"tile-meadow", "", "tile-meadow", false},                   // installed: the theme has it
        {"tile-meadow", dir.string(), drawn, false},                 // build tree: the file itself
        {"tile-meadow-egg", dir.string(), "tile-meadow-egg", true},  // not drawn: said so
        {"", dir.string(), "", false},                               // no icon asked for
    };
    for (const Case& c : cases) {
        Platform::LogCapture logs;
        EXPECT_EQ(LocateNoticeIcon(c.theme, c.buildDir), c.sent) << c.theme << " in " << c.buildDir;
        EXPECT_EQ(
            logs.Contains(Platform::LogLevel::Warning, "Notice icon " + c.theme + " not drawn in " +
                                                           dir.string() + "; naming it by its theme name"),
            c.warned)
            << c.theme;
    }
    fs::remove_all(dir);
}

}  // namespace
