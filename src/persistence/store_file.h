#pragma once
// File handling shared by the save stores and the save tool: whole-file reads, crash-safe replacement
// (temporary file in the same folder, flushed to disk, renamed over the old one) and an advisory lock
// that keeps two processes from using one store at the same time.
#include <optional>
#include <string>
#include <string_view>

namespace DataManager {

// Reads the whole file. Empty only when nothing by that name exists; throws std::runtime_error on a read
// error and on anything that is not a regular file (never waits on a pipe or a device).
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces path with bytes so that at every moment the file holds either the old or the new content.
// Throws std::runtime_error (with the reason) on failure; the old file is then untouched.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// An exclusive advisory lock on "<path>.lock", held while the object lives.
class StoreFile {
  public:
    explicit StoreFile(std::string path);
    ~StoreFile();
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    const std::string& Path() const { return _path; }
    // Takes the lock if it is not held yet; false when another process holds it or the lock file cannot
    // be made, with the reason in LastError().
    bool Acquire();
    bool Held() const { return _fd >= 0; }
    const std::string& LastError() const { return _error; }
    // The last Acquire failed because another process holds the lock (not for want of a lock file).
    bool InUseElsewhere() const { return _inUse; }

  private:
    std::string _path;
    std::string _error;
    int _fd = -1;
    bool _inUse = false;
};

}  // namespace DataManager
