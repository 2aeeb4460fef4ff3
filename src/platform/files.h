#pragma once
// The player's persistent data folder and path joining.
#include <filesystem>
#include <string>

namespace Platform {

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
};

}  // namespace Platform
