#pragma once
// One copy of the game per data folder: the copy that holds the save files listens on a UNIX
// socket named after its data folder, and a second copy started on the same folder (the menu
// entry, a clicked reminder) asks it to come to the front instead of opening a window that could
// not save. A socket answers, so the asking copy knows whether it was heard; a signal would not.
// The socket lives in $XDG_RUNTIME_DIR (or else the data folder itself), a folder only the user
// may write, with mode 0600, and each side checks the other: the listener hears only its own user,
// and the asker talks only to this same program run by that user.
#include <memory>
#include <string>

namespace Platform {

class InstanceChannel {
  public:
    enum class Answer {
        Raised,          // the running copy heard and will come to the front
        NobodyAnswered,  // no socket, or one left by a copy that crashed, or no reply in time
        NotTheGame,      // something else holds the socket: another user, another program
    };

    // The socket for a data folder: "tile-meadow-<hash of its absolute path>.sock" in
    // $XDG_RUNTIME_DIR, or "tile-meadow.sock" in the data folder without one. Empty when neither
    // is a folder only this user may write, or the path is too long for a socket.
    static std::string SocketPath(const std::string& dataDir);

    // Main thread, by the copy that holds the save files (so a socket already there was left by
    // a copy that crashed and is replaced). Requests are heard on a thread of their own and the
    // window is raised on the main thread (Application::RequestRaise). False, logged, when it cannot listen;
    // the game runs on without it.
    static bool Listen(const std::string& dataDir);
    // Stops listening and removes the socket; also at exit.
    static void Stop();
    static bool Listening();

    // Asks the copy listening for this data folder to come to the front. Never waits longer
    // than the timeout in all.
    static Answer AskToRaise(const std::string& dataDir, double timeoutSeconds = kAskTimeout);
    static constexpr double kAskTimeout = 2.0;
    // How long the listener gives one asker to say what it wants.
    static constexpr double kRequestTimeout = 1.0;
};

}  // namespace Platform
