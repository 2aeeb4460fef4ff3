#pragma once
// Moving the save file out of the game and back in, where the player cannot reach the data folder
// themselves (the browser keeps it in its own storage). The backend that has such a way installs
// it; without one (the desktop, where the file is in the player's own folder) there is none, and
// the game offers nothing.
#include <functional>
#include <memory>
#include <string>

namespace Platform {

class ISaveTransfer {
  public:
    virtual ~ISaveTransfer() = default;
    // Hands the bytes to the player as a file to keep (a download named fileName).
    virtual void Offer(const std::string& fileName, const std::string& bytes) = 0;
    // Asks the player for a file; what they pick goes to the import handler.
    virtual void Ask() = 0;
    // Starts the game again once what was written is kept, so every store reads its file anew.
    virtual void Restart() = 0;
};

class SaveTransfer {
  public:
    // The installed way, or null when the build has none.
    static ISaveTransfer* Get();
    static void Set(std::shared_ptr<ISaveTransfer> transfer);
    // What the game does with a file the player picked (its bytes); main thread.
    static void SetImportHandler(std::function<void(const std::string& bytes)> handler);
    // The backend hands a picked file's bytes here; false (logged) when nothing takes them.
    static bool Deliver(const std::string& bytes);
};

}  // namespace Platform
