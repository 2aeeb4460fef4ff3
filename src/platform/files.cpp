#include "platform/files.h"

#include <cstdlib>
#include <system_error>

#include "platform/log.h"

namespace Platform {
namespace {
std::string& Override() {
    static std::string dir;
    return dir;
}
}  // namespace

std::string Files::PersistentDataPath() {
    std::string dir = Override();
    if (dir.empty()) {
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            dir = Combine(xdg, "tile-meadow");
        else if (const char* home = std::getenv("HOME"); home && *home)
            dir = Combine(Combine(home, ".local/share"), "tile-meadow");
        else
            dir = "tile-meadow-data";
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) Log::Error("Cannot create data folder {0}: {1}", dir, ec.message());
    return dir;
}

void Files::SetPersistentDataPath(const std::string& dir) {
    Override() = dir;
}

std::string Files::Combine(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash) return a + b.substr(1);
    if (aSlash || bSlash) return a + b;
    return a + "/" + b;
}

}  // namespace Platform
