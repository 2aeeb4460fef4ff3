/*
 * Chooses the folder for the player's saves, creates it, tests that it takes writes, and joins
 * path parts with '/'. PrepareDataFolder and PersistentDataPath both work the path out afresh on
 * every call, from the override first and then the environment. An override set between the two
 * calls therefore sends the saves to a folder the write test never saw.
 */
#include "platform/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/log.h"

namespace Platform {
namespace {
std::string& Override() {
    static std::string dir;
    return dir;
}
}  // namespace

namespace {
// A variable that is set but empty counts as unset. With neither variable usable the result is
// relative, so it depends on the working directory.
std::string ChosenDataPath() {
    std::string dir = Override();
    if (dir.empty()) {
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            dir = Files::Combine(xdg, "tile-meadow");
        else if (const char* home = std::getenv("HOME"); home && *home)
            dir = Files::Combine(Files::Combine(home, ".local/share"), "tile-meadow");
        else
            dir = "tile-meadow-data";
    }
    return dir;
}
}  // namespace

bool Files::PrepareDataFolder(std::string& error) {
    namespace fs = std::filesystem;
    const std::string dir = ChosenDataPath();
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        error = "data folder " + dir + " is not a folder";
        return false;
    }
    if (!fs::exists(status)) {
        fs::create_directories(dir, ec);
        if (ec) {
            error = "cannot create data folder " + dir + ": " + ec.message();
            return false;
        }
    }
    // Permission bits do not tell (a read-only mount, another owner, root): write a file.
    const std::string probe = Combine(dir, ".write-test-" + std::to_string(::getpid()));
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        const int err = errno;
        // Flushing pushes the byte out of the stream's buffer, so a full disk shows here and not
        // at close.
        if (!out || !(out << 'x') || !out.flush()) {
            error = "cannot write in data folder " + dir + ": " + std::strerror(err ? err : EIO);
            out.close();
            fs::remove(probe, ec);
            return false;
        }
    }
    fs::remove(probe, ec);
    return true;
}

std::string Files::PersistentDataPath() {
    const std::string dir = ChosenDataPath();
    std::error_code ec;
    // An existing folder is no error. After a failure the path is still returned, with only the
    // log telling of it.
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
    // One slash is dropped: "a/" and "/b" give "a/b".
    if (aSlash && bSlash) return a + b.substr(1);
    if (aSlash || bSlash) return a + b;
    return a + "/" + b;
}

}  // namespace Platform
