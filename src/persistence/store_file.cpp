/*
 * Reads, replaces and locks save files through POSIX calls. A write goes to a sibling temporary
 * file, is flushed, and only then takes the target's name by a rename, so a failure before that
 * step leaves the old file as it was. The lock is a separate step: neither the read nor the write
 * checks it, so callers acquire it first and keep the object alive while they use the store.
 */
#include "persistence/store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "persistence/nrbf.h"
#include "platform/files.h"

namespace DataManager {
namespace {

std::runtime_error SysError(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

void CloseQuietly(int fd) {
    while (::close(fd) != 0 && errno == EINTR) {
    }
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
    // No store comes near the format's limit; one byte past it is enough for the readers to refuse
    // the file, so a huge file never costs its size in memory.
    Platform::FileRead r =
        Platform::Files::ReadFile(path, Nrbf::kMaxFileBytes, Platform::Oversize::KeepPrefix);
    if (r.Missing()) return std::nullopt;
    if (r.Refused()) throw std::runtime_error("Cannot open " + r.error);
    return std::move(r.bytes);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::filesystem::path target(path);
    // Kept beside the target because a rename is atomic only within one file system.
    const std::string temp = path + ".tmp";
    int fd = -1;
    do fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw SysError("Cannot create", temp);
    auto fail = [&](const char* what) {
        // The error text is built first, since close and unlink may overwrite errno.
        auto err = SysError(what, temp);
        CloseQuietly(fd);
        ::unlink(temp.c_str());
        throw err;
    };
    std::size_t done = 0;
    // A write may take fewer bytes than asked: if 6 of 10 go through, the next round starts at
    // offset 6 with 4 left.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("Cannot write");
        done += static_cast<std::size_t>(n);
    }
    // Must precede the rename, or a power cut could leave the new name on missing data.
    if (::fsync(fd) != 0) fail("Cannot flush");
    if (::close(fd) != 0) {
        auto err = SysError("Cannot close", temp);
        ::unlink(temp.c_str());
        throw err;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        auto err = SysError("Cannot replace", path);
        ::unlink(temp.c_str());
        throw err;
    }
    // Make the rename itself durable.
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        CloseQuietly(dfd);
    }
    Platform::Files::NoteWritten();
}

StoreFile::StoreFile(std::string path) : _path(std::move(path)) {}

// The lock file stays on disk; unlinking it could let two processes lock different files of the
// same name.
StoreFile::~StoreFile() {
    if (_fd >= 0) CloseQuietly(_fd);  // closing drops the lock
}

bool StoreFile::Acquire() {
    // A second descriptor would conflict with our own flock, even within this process.
    if (_fd >= 0) return true;
    const std::string lockPath = _path + ".lock";
    int fd = -1;
    do fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        _error = "Cannot create " + lockPath + ": " + std::strerror(errno);
        return false;
    }
    int rc = 0;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        _inUse = errno == EWOULDBLOCK;
        _error = errno == EWOULDBLOCK ? "Save file " + _path + " is in use by another process"
                                      : "Cannot lock " + lockPath + ": " + std::strerror(errno);
        CloseQuietly(fd);
        return false;
    }
    _fd = fd;
    _inUse = false;
    return true;
}

}  // namespace DataManager
