/*
 * Spawns the server with its standard output on a pipe and its standard error appended to a log
 * file. Start reads the port from the first output line, then asks /health until it gets a 200. A
 * positive _pid means a child that has not been reaped; whichever of Start, Stop and Kill9
 * collects it sets _pid to -1, so no signal can reach an unrelated process that was given the same
 * number later.
 */
#include "support/score_server_process.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace TestSupport {

// The log name is built from _db, not from dbFile, which has been moved from by then. This relies
// on _db being declared before _logFile. For scores.db the log is scores.db.log.
ScoreServerProcess::ScoreServerProcess(std::string exe, std::string dbFile,
                                       std::vector<std::string> extraArgs, std::string logFile)
    : _exe(std::move(exe)),
      _db(std::move(dbFile)),
      _extraArgs(std::move(extraArgs)),
      _logFile(logFile.empty() ? _db + ".log" : std::move(logFile)) {}

ScoreServerProcess::~ScoreServerProcess() {
    if (_pid > 0) Stop();
}

bool ScoreServerProcess::Start(std::string& error, std::chrono::milliseconds timeout) {
    // One deadline covers reading the line, waiting for an early exit and the health checks
    // together.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int fds[2];
    if (::pipe(fds) != 0) {
        error = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end is copied onto standard output before both original descriptors are closed in
    // the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, _logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    std::vector<std::string> args{_exe, "--listen", "127.0.0.1:0", "--db", _db};
    args.insert(args.end(), _extraArgs.begin(), _extraArgs.end());
    _exitCode = -1;
    std::vector<char*> argv;
    // argv points into the strings of args, so args must be complete before this loop and outlive
    // the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&_pid, _exe.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent then closes its own write end. Otherwise read would never report end of file when
    // the child dies, and the loop below would wait out the whole timeout.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        _pid = -1;
        error = "cannot start " + _exe;
        return false;
    }
    // "Listening on 127.0.0.1:PORT"
    std::string line;
    // The line may arrive in pieces, so reads are joined until a newline. A timeout, end of file
    // or error leaves the loop with whatever came.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // No line because the server refused to start: it is ending, and how it ended is kept.
    if (line.rfind("Listening on ", 0) != 0) {
        // WNOHANG keeps the wait within the deadline, and the empty poll is a 10 ms pause between
        // looks.
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                error = "the server ended before it said where it listens\n" + Log();
                return false;
            }
            ::poll(nullptr, 0, 10);
        }
    }
    const auto colon = line.rfind(':');
    if (line.rfind("Listening on ", 0) != 0 || colon == std::string::npos) {
        error = "the server did not say where it listens: '" + line + "'\n" + Log();
        Kill9();
        return false;
    }
    _port = std::stoi(line.substr(colon + 1));
    httplib::Client client("127.0.0.1", _port);
    client.set_connection_timeout(std::chrono::milliseconds(500));
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto r = client.Get("/health"); r && r->status == 200) return true;
        // The port is bound before the line is written, so a refusal here is the moment before
        // the accept loop starts; waiting for the child (without blocking) notices a crash.
        int status = 0;
        if (::waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            error = "the server ended before it answered\n" + Log();
            return false;
        }
    }
    error = "the server did not answer /health in time\n" + Log();
    // A failed Start leaves no child behind. _exitCode stays -1, since the server did not end by
    // itself.
    Kill9();
    return false;
}

// The wait after SIGKILL reaps the child, so once this returns the process is gone and a new Start
// can follow. _exitCode is left alone.
void ScoreServerProcess::Kill9() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGKILL);
    int status = 0;
    ::waitpid(_pid, &status, 0);
    _pid = -1;
}

// The wait has no time limit: it lasts as long as the server takes to shut down. A child ended by
// a signal counts as -1, the same as having no child.
int ScoreServerProcess::Stop() {
    if (_pid <= 0) return -1;
    ::kill(_pid, SIGTERM);
    int status = 0;
    ::waitpid(_pid, &status, 0);
    _pid = -1;
    _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return _exitCode;
}

void ScoreServerProcess::Signal(int signal) {
    // Without the check, a _pid of -1 would send the signal to every process the user may signal.
    if (_pid > 0) ::kill(_pid, signal);
}

std::string ScoreServerProcess::Log() const {
    std::ifstream in(_logFile);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace TestSupport
