/*
 * Lets a second copy started on the same data folder ask the running one to come to the front,
 * over a UNIX socket. Both sides derive the socket's place from the folder through SocketPath. The
 * running copy calls Listen, which starts a thread that accepts clients one at a time and serves
 * each within a time limit; the other calls AskToRaise and reads one reply. Each side checks the
 * user behind the connection, and the asker also checks the program. Listen must be called only by
 * the copy that holds the saves, since it removes a socket already there.
 */
#include "platform/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/app.h"
#include "platform/log.h"

namespace Platform {
namespace {

// Both lines are compared whole, newline included, and must fit ReadLine's 16 bytes.
constexpr const char* kRequest = "raise\n";
constexpr const char* kReply = "ok\n";

// A folder the socket may live in: this user's, and nobody else may add or swap names in it.
bool PrivateFolder(const std::string& dir) {
    struct stat st {};
    // Mode 0755 passes; 0775 fails on the group's write bit.
    return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Names the socket, so every copy must compute the same value: changing this cuts new copies off
// from one already running. The unsigned char keeps bytes above 127 from being sign-extended.
std::uint64_t Fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    // The terminating zero needs room too: with Linux's 108 bytes, a path of 107 fits and one of
    // 108 is refused.
    if (path.size() >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Milliseconds left until the deadline, for poll; 0 once it passed.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Never negative, which poll would take as waiting forever.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads one short line from a non-blocking socket, waiting at most until the deadline.
std::string ReadLine(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string line;
    char buf[16];
    while (line.size() < sizeof(buf) && line.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, MsLeft(deadline));
        // The time left is worked out again on each round, so signals cannot stretch the wait.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof(buf) - line.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    return line;
}

// Fills in the process id as well as the user, as the kernel recorded them for the other end.
bool PeerUid(int fd, ucred& cred) {
    socklen_t len = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof(cred);
}

// The program's file name, without the mark the kernel adds once an update replaced the file.
std::string ProgramName(const std::string& exeLink) {
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(exeLink, ec).string();
    if (ec) return {};
    constexpr std::string_view kDeleted = " (deleted)";
    // "/opt/game/tile (deleted)" thus yields "tile".
    if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
    return std::filesystem::path(target).filename().string();
}

// The process is this very program: the same file, or (a copy started before an update replaced
// it) the same program name.
bool SameProgram(pid_t pid) {
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    struct stat theirs {
    }, ours{};
    // Inode numbers are unique only within one file system, so the device must match too.
    if (::stat(exe.c_str(), &theirs) == 0 && ::stat("/proc/self/exe", &ours) == 0 &&
        theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino)
        return true;
    const std::string name = ProgramName(exe);
    // An unreadable link gives an empty name, which must not match another empty one.
    return !name.empty() && name == ProgramName("/proc/self/exe");
}

// The mutex orders Listen, Stop and Listening. The thread reads the descriptors without it, which
// works because they are set before it starts and closed after it is joined; for the same reason
// Close can join while the lock is held.
struct Listener {
    std::mutex mutex;
    int socketFd = -1;
    int wakeRead = -1, wakeWrite = -1;
    std::string path;
    ino_t inode = 0;
    std::thread thread;

    // Destroying a thread that is still joinable would end the process through std::terminate.
    ~Listener() { Close(); }

    // Runs on the listener thread, so a silent client holds up the next one until the deadline at
    // most. Run closes the client on every way out.
    void Serve(int client) {
        const auto deadline =
            std::chrono::steady_clock::now() +
            std::chrono::milliseconds(static_cast<int>(InstanceChannel::kRequestTimeout * 1000));
        ucred cred{};
        if (!PeerUid(client, cred) || cred.uid != ::geteuid()) {
            Log::Warning("Refused a request to come to the front from another user (uid {0})",
                         static_cast<long>(cred.uid));
            return;
        }
        const std::string line = ReadLine(client, deadline);
        if (line != kRequest) {
            Log::Warning("Ignored a request on the game's socket that is not one it knows ({0} bytes)",
                         line.size());
            return;
        }
        // Asked before the reply goes out, so the other copy reads "ok" only once the request is
        // made. MSG_NOSIGNAL keeps a client that has already left from killing the game with
        // SIGPIPE.
        Application::RequestRaise();
        ::send(client, kReply, std::strlen(kReply), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    void Run() {
        for (;;) {
            pollfd fds[2] = {{socketFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            // Checked before the socket, so stopping wins over a client that is waiting.
            if (ready < 0 || (fds[1].revents & (POLLIN | POLLHUP))) return;
            if (!(fds[0].revents & POLLIN)) continue;
            // The listening socket is non-blocking, so a client that vanished after poll makes
            // this fail instead of hang. Accepted sockets do not inherit that flag on Linux and
            // need their own.
            const int client = ::accept4(socketFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) continue;
            Serve(client);
            ::close(client);
        }
    }

    // Wakes the thread, joins it, and only then closes the descriptors it polls. A second call
    // finds no thread, no path and no open descriptors, and does nothing.
    void Close() {
        if (thread.joinable()) {
            const char stop = 's';
            [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &stop, 1);
            thread.join();
        }
        // Only the socket this copy made goes: a later copy may already have put its own there.
        struct stat st {};
        if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode)
            ::unlink(path.c_str());
        for (int* fd : {&socketFd, &wakeRead, &wakeWrite})
            if (*fd >= 0) ::close(*fd), *fd = -1;
        path.clear();
    }
};

Listener& TheListener() {
    static Listener listener;
    return listener;
}

}  // namespace

std::string InstanceChannel::SocketPath(const std::string& dataDir) {
    std::error_code ec;
    // Made canonical so that "saves" and "./saves" lead to the same socket.
    const std::string folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(dataDir, ec), ec).string();
    if (ec || folder.empty()) return {};
    std::string path;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        // A runtime folder that is set but not private ends the search; the data folder is not
        // tried instead.
        if (!PrivateFolder(runtime)) return {};
        char name[48];
        // The runtime folder is shared by games on different data folders, so the hash tells them
        // apart. The name takes 33 characters and a zero.
        std::snprintf(name, sizeof(name), "tile-meadow-%016llx.sock",
                      static_cast<unsigned long long>(Fnv1a(folder)));
        path = (std::filesystem::path(runtime) / name).string();
    } else {
        if (!PrivateFolder(folder)) return {};
        path = (std::filesystem::path(folder) / "tile-meadow.sock").string();
    }
    sockaddr_un addr;
    return FillAddress(path, addr) ? path : std::string();
}

bool InstanceChannel::Listen(const std::string& dataDir) {
    Listener& l = TheListener();
    std::lock_guard lock(l.mutex);
    // Already listening counts as success, whatever folder is passed.
    if (l.socketFd >= 0) return true;
    const std::string path = SocketPath(dataDir);
    sockaddr_un addr;
    if (path.empty() || !FillAddress(path, addr)) {
        Log::Warning(
            "No private folder for the game's socket; another copy started on {0} cannot bring this "
            "one to the front",
            dataDir);
        return false;
    }
    // This copy holds the save files, so a socket still there was left by one that crashed.
    struct stat st {};
    // lstat does not follow links, so a link here counts as something else in the way and is left
    // alone.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            Log::Warning("{0} is in the way of the game's socket and is not one; it is left as it is", path);
            return false;
        }
        ::unlink(path.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int wake[2] = {-1, -1};
    // The order matters: no one can connect before listen, so the mode is already 0600 by then.
    // The last lstat records the inode by which Close knows its own socket. A step that fails
    // skips the rest, and the -1 values show which descriptors need closing.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0 || ::pipe2(wake, O_CLOEXEC) != 0 ||
        ::lstat(path.c_str(), &st) != 0) {
        Log::Warning("Cannot listen on {0}: {1}", path, std::strerror(errno));
        if (fd >= 0) ::close(fd);
        for (int w : wake)
            if (w >= 0) ::close(w);
        ::unlink(path.c_str());
        return false;
    }
    l.socketFd = fd;
    l.wakeRead = wake[0];
    l.wakeWrite = wake[1];
    l.path = path;
    l.inode = st.st_ino;
    l.thread = std::thread([&l] { l.Run(); });
    Log::Info("Listening on {0} for another copy of the game", path);
    return true;
}

// Waits for the thread, including a client it is still serving.
void InstanceChannel::Stop() {
    Listener& l = TheListener();
    std::lock_guard lock(l.mutex);
    l.Close();
}

bool InstanceChannel::Listening() {
    Listener& l = TheListener();
    std::lock_guard lock(l.mutex);
    return l.socketFd >= 0;
}

// Raised needs the exact reply. NotTheGame means something else holds the path or the connection;
// the remaining failures count as NobodyAnswered.
InstanceChannel::Answer InstanceChannel::AskToRaise(const std::string& dataDir, double timeoutSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
    const std::string path = SocketPath(dataDir);
    sockaddr_un addr;
    if (path.empty() || !FillAddress(path, addr)) return Answer::NobodyAnswered;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Answer::NobodyAnswered;
    // Listen leaves the mode at 0600, which passes; 0644 has bits in 077 and fails.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        Log::Warning("{0} is not the game's own socket (owner, kind or mode); not asking it", path);
        return Answer::NotTheGame;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Answer::NobodyAnswered;
    // Declared after the descriptor is known to be valid, so every later return closes it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A UNIX socket connects at once or not at all: refused is a socket left by a copy that
    // crashed, busy is a listener that does not keep up; neither is waited for.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        Log::Info("Nobody answers on {0} ({1})", path, std::strerror(errno));
        return Answer::NobodyAnswered;
    }
    ucred cred{};
    // The checks above cover only the name in the folder; this one covers the process behind it,
    // before anything is sent.
    if (!PeerUid(fd, cred) || cred.uid != ::geteuid() || !SameProgram(cred.pid)) {
        Log::Warning("The process on {0} (pid {1}) is not this game run by this user; not asking it", path,
                     static_cast<long>(cred.pid));
        return Answer::NotTheGame;
    }
    if (::send(fd, kRequest, std::strlen(kRequest), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(std::strlen(kRequest)))
        return Answer::NobodyAnswered;
    if (ReadLine(fd, deadline) != kReply) {
        Log::Info("The copy on {0} did not answer in time", path);
        return Answer::NobodyAnswered;
    }
    return Answer::Raised;
}

}  // namespace Platform
