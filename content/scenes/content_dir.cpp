// Where the content is, in a file of its own: programs that read a table or two (the score
// server) link this and not the whole game.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "scenes/game_content.h"

namespace Content {

std::string BuiltInContentDir() {
    return TM_CONTENT_DIR;
}

std::string InstalledContentDir(const std::string& exe) {
    namespace fs = std::filesystem;
    if (exe.empty()) return {};
    std::error_code ec;
    const fs::path dir = fs::path(exe).parent_path().parent_path() / "share" / "tile-meadow";
    // The texts are read first of all: a folder without them is not the game's content.
    if (!fs::is_directory(dir / "texts", ec)) return {};
    const fs::path normal = fs::weakly_canonical(dir, ec);
    return (ec ? dir : normal).string();
}

std::string ContentDir() {
    if (const char* dir = std::getenv("TILE_MEADOW_CONTENT"); dir && *dir) return dir;
    // Looked up once: the program does not move while it runs.
    static const std::string installed = [] {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : InstalledContentDir(exe.string());
    }();
    return installed.empty() ? BuiltInContentDir() : installed;
}

}  // namespace Content
