/*
 * Chooses and checks the game's data folder, and reads, appends to and sets aside files in a way
 * that reports failures instead of throwing them. Reading and appending both inspect the path
 * first, open it without blocking, then inspect the opened descriptor again, because the path can
 * change in between. Folder lookups go through ChosenDataPath, so an override set earlier wins
 * over the environment. Results come back as a FileRead or as a bool with an error text, and one
 * shared hook is told when a file was set aside.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/log.h"

namespace Platform {
namespace {
// An empty string means no override, so setting an empty path returns to the environment's choice.
std::string& Override() {
    static std::string dir;
    return dir;
}
}  // namespace

namespace {
// Tries the override, then XDG_DATA_HOME, then HOME, treating a variable that is set but empty as
// unset. HOME=/home/u gives /home/u/.local/share/tile-meadow; with neither variable the folder is
// relative to the working directory.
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
    // The error code form does not throw. A status that cannot be determined counts as not
    // existing, so create_directories below gets to report the reason.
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
        // The flush matters: a single byte would otherwise sit in the stream's buffer and a full
        // disk would go unnoticed here.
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

// Creates the folder on each call if needed. A failure is only logged and the path is still
// returned, so callers find out when they use it.
std::string Files::PersistentDataPath() {
    const std::string dir = ChosenDataPath();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) Log::Error("Cannot create data folder {0}: {1}", dir, ec.message());
    return dir;
}

void Files::SetPersistentDataPath(const std::string& dir) {
    Override() = dir;
}

// Joins with exactly one slash at the seam: "a" and "b", "a/" and "b", or "a/" and "/b" all give
// "a/b". A leading slash in b does not make it replace a.
std::string Files::Combine(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash) return a + b.substr(1);
    if (aSlash || bSlash) return a + b;
    return a + "/" + b;
}

namespace {

void CloseQuietly(int fd) {
    while (::close(fd) != 0 && errno == EINTR) {
    }
}

// The path is put in front of why, so the reason must read on from it, as in "x.dat is a broken
// link".
FileRead Refuse(const std::string& path, const std::string& why, bool tooLarge = false) {
    FileRead r;
    r.status = FileRead::Status::Refused;
    r.error = path + " " + why;
    r.tooLarge = tooLarge;
    return r;
}

std::string TooLargeText(std::uintmax_t size, std::size_t maxBytes) {
    return "has " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
           " such a file may have";
}

// Classifies what stat found; empty when it is a regular file.
std::string NotRegular(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return "is not a regular file (a folder)";
    if (S_ISFIFO(st.st_mode)) return "is not a regular file (a pipe)";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is not a regular file (a device)";
    if (S_ISSOCK(st.st_mode)) return "is not a regular file (a socket)";
    return "is not a regular file";
}

// Status of path before anything is opened: Read when a regular file within the cap.
FileRead Look(const std::string& path, std::size_t maxBytes, Oversize oversize, struct stat& st) {
    // stat follows links, so a link to a regular file is accepted and st describes its target.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return Refuse(path, std::string("cannot be opened: ") + std::strerror(errno));
        // Nothing there, unless a link points nowhere: that is not a fresh start either.
        if (::lstat(path.c_str(), &st) == 0) return Refuse(path, "is a broken link");
        return {};
    }
    if (const std::string why = NotRegular(st); !why.empty()) return Refuse(path, why);
    if (oversize == Oversize::Refuse && static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return Refuse(path, TooLargeText(static_cast<std::uintmax_t>(st.st_size), maxBytes), true);
    FileRead ok;
    ok.status = FileRead::Status::Read;
    return ok;
}

}  // namespace

FileRead Files::CheckFile(const std::string& path, std::size_t maxBytes) {
    struct stat st {};
    return Look(path, maxBytes, Oversize::Refuse, st);
}

// Reads at most maxBytes + 1 bytes. When oversize is not Refuse, a longer file still succeeds with
// tooLarge set, and bytes holds that beginning, including the extra byte.
FileRead Files::ReadFile(const std::string& path, std::size_t maxBytes, Oversize oversize) {
    struct stat st {};
    if (FileRead look = Look(path, maxBytes, oversize, st); !look.Ok()) return look;
    int fd = -1;
    // O_NONBLOCK keeps the open from hanging if a pipe took the file's place, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) return {};  // removed in between
        return Refuse(path, std::string("cannot be opened: ") + std::strerror(errno));
    }
    // It may have been swapped for something else since the look above.
    if (::fstat(fd, &st) != 0 || !NotRegular(st).empty()) {
        CloseQuietly(fd);
        return Refuse(path, "is not a regular file");
    }
    const std::size_t limit = maxBytes + 1;  // one byte more tells a file past the cap
    // One byte beyond the reported size leaves room for the read that finds the end. A 5-byte file
    // gets a 6-byte buffer, fills 5 and then reads 0 without growing. With a cap of 10, a 25-byte
    // file gets 11 bytes and stops when they are full.
    std::string out(std::min(limit, static_cast<std::size_t>(st.st_size) + 1), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == out.size()) {
            if (out.size() >= limit) break;
            // The size is only a hint, as the file may grow meanwhile; doubling follows it up to
            // the limit. The buffer is never empty, so doubling makes progress.
            out.resize(std::min(limit, out.size() * 2));
        }
        const ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, since closing can overwrite errno.
            const int err = errno;
            CloseQuietly(fd);
            return Refuse(path, std::string("cannot be read: ") + std::strerror(err));
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    CloseQuietly(fd);
    // Cuts off the zero bytes that no read filled.
    out.resize(filled);
    // It grew past the cap while it was read.
    if (filled > maxBytes && oversize == Oversize::Refuse)
        return Refuse(path, TooLargeText(filled, maxBytes), true);
    FileRead r;
    r.status = FileRead::Status::Read;
    r.tooLarge = filled > maxBytes;
    r.bytes = std::move(out);
    return r;
}

// Renames save.dat to save.dat.damaged, replacing an earlier kept copy. Because lstat is used, a
// broken link can be moved away too. False means there was nothing to move or the rename failed;
// only the latter is logged.
bool Files::KeepAside(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    const std::string kept = path + ".damaged";
    if (::rename(path.c_str(), kept.c_str()) != 0) {
        Log::Error("Cannot keep {0} aside as {1}: {2}", path, kept, std::strerror(errno));
        return false;
    }
    Log::Warning("Kept {0} aside as {1}", path, kept);
    NoteWritten();
    return true;
}

namespace {
std::function<void()>& WrittenHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void Files::SetWrittenHook(std::function<void()> hook) {
    WrittenHook() = std::move(hook);
}

// Does nothing while no hook is set. KeepAside calls it after a successful rename; AppendToFile
// does not call it.
void Files::NoteWritten() {
    if (const auto& hook = WrittenHook()) hook();
}

// Creates the file when it is missing, even for empty bytes. On a write error the part already
// written stays in the file, so false does not mean the file is unchanged.
bool Files::AppendToFile(const std::string& path, std::string_view bytes, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (const std::string why = NotRegular(st); !why.empty()) {
            error = path + " " + why;
            return false;
        }
    }
    int fd = -1;
    // O_APPEND makes each write go to the current end of the file, even if another process has
    // extended it. The mode applies only to a new file and is narrowed by the umask.
    do fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = path + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !NotRegular(st).empty()) {
        CloseQuietly(fd);
        error = path + " is not a regular file";
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered: if 60 of 100 are accepted, the next round
        // offers the remaining 40.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero progress counts as an error too, otherwise the loop could spin forever; errno is
        // not set then, so EIO stands in.
        if (n <= 0) {
            error = path + " cannot be written: " + std::strerror(n < 0 ? errno : EIO);
            CloseQuietly(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    CloseQuietly(fd);
    return true;
}

}  // namespace Platform
