#pragma once
// A PostgreSQL 15 server of a test's own: a fresh cluster in a temporary folder on a free
// 127.0.0.1 port, stopped and removed when the object goes, whatever way the test ended. Run as
// root, the server runs as `nobody` (PostgreSQL refuses root). Start fails with a message naming
// what is missing when the binaries are not installed (tools/deps.sh installs them).
#include <chrono>
#include <string>

namespace TestSupport {

class PostgresCluster {
  public:
    static constexpr const char* kUser = "tm";
    static constexpr const char* kPassword = "tm-pw-5e0c9a1b";

    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // initdb and start; false with `error` when it cannot (within about 30 s).
    bool Start(std::string& error);
    // The server down (fast shutdown: clients are cut off) and up again on the same port.
    bool Stop();
    bool Restart(std::string& error);

    int Port() const { return _port; }
    // A new empty database; its URI with the password in it.
    bool CreateDatabase(const std::string& name, std::string& error);
    std::string Url(const std::string& database) const;
    std::string Log() const;

  private:
    // The command as the server's owner runs it (as given unless the tests run as root).
    std::string AsOwner(const std::string& command) const;
    bool Run(const std::string& command, std::string& error) const;
    bool StartServer(std::string& error);

    std::string _bin;
    std::string _dir;
    int _port = 0;
    bool _initialised = false;
    bool _running = false;
};

// One cluster for every test of the process, started at its first use and stopped at exit; a
// test failure names why when it cannot start.
PostgresCluster& SharedPostgres();
// A fresh database of the shared cluster; its URI, or empty (with a failure) when there is none.
std::string FreshPostgresDatabase();

}  // namespace TestSupport
