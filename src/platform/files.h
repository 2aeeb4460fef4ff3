#pragma once
// The player's persistent data folder, path joining, and the one guarded way the game reads a file.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Platform {

// What a guarded read found. Only Read carries bytes; Refused carries a reason that names the file.
struct FileRead {
    enum class Status { Read, Missing, Refused };
    Status status = Status::Missing;
    std::string bytes;
    std::string error;
    // Refused because the file is larger than the cap (bytes empty unless the prefix was asked for).
    bool tooLarge = false;

    bool Ok() const { return status == Status::Read; }
    bool Missing() const { return status == Status::Missing; }
    bool Refused() const { return status == Status::Refused; }
};

// What to do with a file larger than its cap.
enum class Oversize {
    Refuse,      // nothing is read past the size check
    KeepPrefix,  // Read with the first maxBytes + 1 bytes, so the caller's parser can name the fault
};

class Files {
  public:
    // Per-user folder for save files: $XDG_DATA_HOME/tile-meadow or ~/.local/share/tile-meadow,
    // unless overridden (--data-dir). Created on first use.
    static std::string PersistentDataPath();
    static void SetPersistentDataPath(const std::string& dir);
    // Makes sure the persistent data folder can hold the saves: it is a folder (created when
    // missing) and a file can be written in it. Otherwise false, with error naming the folder
    // and the reason.
    static bool PrepareDataFolder(std::string& error);
    // Joins two path parts with exactly one separator.
    static std::string Combine(const std::string& a, const std::string& b);

    // Reads a whole file of at most maxBytes. A pipe, a device, a folder or a broken link in its
    // place is refused without waiting or reading (a pipe is opened non-blocking and checked after
    // opening, as it may be swapped in between); memory stays within maxBytes + 1 whatever the
    // file claims or grows to while it is read. Missing only when nothing by that name exists.
    static FileRead ReadFile(const std::string& path, std::size_t maxBytes,
                             Oversize oversize = Oversize::Refuse);
    // For a file a library opens by name (fonts): Read (no bytes) when path is a regular file of at
    // most maxBytes, otherwise as ReadFile would answer.
    static FileRead CheckFile(const std::string& path, std::size_t maxBytes);
    // Moves a file the game could not use to path + ".damaged" (replacing an older copy), so that
    // the next write of path cannot lose it. A link is moved as the link, never followed. Logs what
    // it did; false when nothing was there or the move failed.
    static bool KeepAside(const std::string& path);
    // Appends bytes to a regular file (made when missing) without ever waiting on a pipe or writing
    // to a device. False with error naming the file and the reason.
    static bool AppendToFile(const std::string& path, std::string_view bytes, std::string& error);

    // Told after the game replaced or moved a file of its data folder (a store's save, a file
    // kept aside). A backend whose files live in memory until it flushes them (the browser's)
    // installs the flush here; the desktop's files are on disk already and it installs nothing.
    // Called on the thread that wrote.
    static void SetWrittenHook(std::function<void()> hook);
    static void NoteWritten();
};

}  // namespace Platform
