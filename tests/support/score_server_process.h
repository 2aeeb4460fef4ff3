#pragma once
// A score server of its own for a test: the real executable on a free loopback port and a
// database file the test names. Start waits for the line naming the port and then until the
// health route answers (polled, never slept); the destructor ends the server.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace TestSupport {

class ScoreServerProcess {
  public:
    // `extraArgs` go on the server's command line after the address and the file. The log goes
    // beside the file unless `logFile` names a place (as it must for a database URL).
    ScoreServerProcess(std::string exe, std::string dbFile, std::vector<std::string> extraArgs = {},
                       std::string logFile = {});
    ~ScoreServerProcess();
    ScoreServerProcess(const ScoreServerProcess&) = delete;
    ScoreServerProcess& operator=(const ScoreServerProcess&) = delete;

    // False (with error) when the server did not come up within the timeout.
    bool Start(std::string& error, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    int Port() const { return _port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    // SIGKILL: no chance to finish anything.
    void Kill9();
    // SIGTERM and wait; the exit code (or -1).
    int Stop();
    // Sends the signal and does not wait.
    void Signal(int signal);
    bool Running() const { return _pid > 0; }
    // How the last run ended by itself (Start saw it end, or Stop): its exit code, or -1.
    int ExitCode() const { return _exitCode; }
    // What the server wrote to its standard error so far (its log).
    std::string Log() const;

  private:
    std::string _exe;
    std::string _db;
    std::vector<std::string> _extraArgs;
    std::string _logFile;
    pid_t _pid = -1;
    int _port = 0;
    int _exitCode = -1;
};

}  // namespace TestSupport
