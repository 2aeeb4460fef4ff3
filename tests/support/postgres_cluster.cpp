/*
 * Runs a throwaway PostgreSQL server through its command-line tools and hands tests connection
 * URIs into it. Start makes the folder, runs initdb, launches a background watcher and ends in
 * StartServer. Foreground commands go through Run, which wraps them with AsOwner and appends their
 * output to commands.log in that folder. _initialised gates Restart and _running gates Stop. _port
 * is 0 until initdb has succeeded and returns to 0 when the first server start fails, which
 * FreshPostgresDatabase reads as no server.
 */
#include "support/postgres_cluster.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace TestSupport {

namespace fs = std::filesystem;

namespace {

// Binding to port 0 makes the kernel pick an unused port, and getsockname reads back which.
// Closing the socket gives the port up so that the server can bind it. Returns 0 when a call
// fails.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

PostgresCluster::PostgresCluster() {
    const char* bin = std::getenv("TM_PG_BIN");
    // A variable that is set but empty counts as unset.
    _bin = bin && *bin ? bin : "/usr/lib/postgresql/15/bin";
}

// The server goes down before its files are removed. The error_code overload keeps remove_all from
// throwing out of a destructor on a filesystem error. _dir is empty when Start never got as far as
// making the folder.
PostgresCluster::~PostgresCluster() {
    Stop();
    if (!_dir.empty()) {
        std::error_code ignored;
        fs::remove_all(_dir, ignored);
    }
}

std::string PostgresCluster::AsOwner(const std::string& command) const {
    std::string line = command;
    if (::geteuid() == 0) {
        line = "runuser -u nobody -- " + command;
        // Some containers keep /dev/null for root alone, and PostgreSQL's tools write to it: the
        // server then runs in a mount namespace of its own with a /dev/null anyone may write.
        struct stat st {};
        // The mount needs root, so it runs first and only then does runuser drop to nobody. The
        // whole script is quoted once more because it is a single argument of sh -c; quotes
        // already inside the command survive that.
        if (::stat("/dev/null", &st) == 0 && (st.st_mode & S_IWOTH) == 0)
            line = "unshare -m sh -c " + Quote("mount --bind " + _dir + "/null /dev/null && exec " + line);
    }
    return line;
}

// The shell that system() starts opens commands.log, so the redirection happens as the test's own
// user, outside runuser. A command that hangs is ended by timeout after 60 seconds and reported as
// exit code 124.
bool PostgresCluster::Run(const std::string& command, std::string& error) const {
    const std::string line =
        "timeout 60 " + AsOwner(command) + " >>" + Quote(_dir + "/commands.log") + " 2>&1";
    const int rc = std::system(line.c_str());
    if (rc == 0) return true;
    // system() returns a wait status, not an exit code, hence the macros; -1 stands for a command
    // that did not exit normally.
    error = "'" + command + "' failed (" + std::to_string(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1) + "); see " +
            _dir + "/commands.log";
    return false;
}

bool PostgresCluster::Start(std::string& error) {
    if (!fs::exists(_bin + "/initdb") || !fs::exists(_bin + "/pg_ctl")) {
        error = "PostgreSQL 15 is not installed (no initdb or pg_ctl in " + _bin +
                "): run tools/deps.sh, or point TM_PG_BIN at its bin folder";
        return false;
    }
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
    char pattern[] = "/tmp/tm-pg-XXXXXX";
    if (!::mkdtemp(pattern)) {
        error = "no temporary folder";
        return false;
    }
    _dir = pattern;
    if (::geteuid() == 0) {
        if (::chown(_dir.c_str(), 65534, 65534) != 0 || ::chmod(_dir.c_str(), 0755) != 0) {
            error = "cannot hand " + _dir + " to nobody";
            return false;
        }
        // This is the same test as in AsOwner, which mounts _dir/null whenever it holds. The new
        // node takes the device number of the real /dev/null, and the chmod is needed because
        // mknod's mode is cut by the umask.
        struct stat st {};
        if (::stat("/dev/null", &st) == 0 && (st.st_mode & S_IWOTH) == 0) {
            const std::string null = _dir + "/null";
            if (::mknod(null.c_str(), S_IFCHR | 0666, st.st_rdev) != 0 || ::chmod(null.c_str(), 0666) != 0) {
                error = "cannot make a /dev/null the server may write";
                return false;
            }
        }
    }
    {
        // The inner scope closes the stream, so the password is on file before initdb reads it.
        std::ofstream pw(_dir + "/pw");
        pw << kPassword << "\n";
    }
    ::chmod((_dir + "/pw").c_str(), 0644);
    if (!Run(_bin + "/initdb -D " + _dir + "/data -U " + kUser + " --pwfile=" + _dir +
                 "/pw -A scram-sha-256 -E UTF8 --locale=C --no-sync --no-instructions",
             error))
        return false;
    _initialised = true;
    // Picked once and kept, so URIs handed out earlier still hold after a Restart.
    _port = FreePort();
    // Should the test process die without its destructors (a crash, a kill at ctest's timeout),
    // a watcher stops the server once the process is gone, so no cluster outlives its test.
    const std::string watch =
        "while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 1; done; " +
        AsOwner(_bin + "/pg_ctl stop -m immediate -D " + _dir + "/data") + "; rm -rf " + Quote(_dir);
    // The trailing & makes system() return at once, so its result says only whether the shell
    // could launch the watcher. The redirections keep the watcher from holding the test's output
    // open.
    if (std::system(("nohup sh -c " + Quote(watch) + " >/dev/null 2>&1 </dev/null &").c_str()) != 0)
        std::fprintf(stderr, "no watcher for the test cluster in %s\n", _dir.c_str());
    if (StartServer(error)) return true;
    _port = 0;
    return false;
}

bool PostgresCluster::StartServer(std::string& error) {
    // Durability is not under test here; fsync off keeps the tests quick on a slow disk.
    const std::string options = "-p " + std::to_string(_port) + " -k " + _dir +
                                " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off"
                                " -c full_page_writes=off -c max_connections=200 -c shared_buffers=32MB";
    // -w waits until the server is ready. Its 30 second limit is shorter than the 60 in Run, so
    // pg_ctl gives up first and can log why. The options are quoted as one argument because -o
    // takes a single string.
    if (!Run(_bin + "/pg_ctl start -w -t 30 -D " + _dir + "/data -l " + _dir + "/server.log -o " +
                 Quote(options),
             error))
        return false;
    _running = true;
    return true;
}

bool PostgresCluster::Stop() {
    if (!_running) return true;
    std::string error;
    // Cleared before the command runs, so a later call, such as the destructor's after a test's
    // own Stop, returns at once.
    _running = false;
    return Run(_bin + "/pg_ctl stop -w -t 30 -m fast -D " + _dir + "/data", error);
}

// Only starts the server; the caller calls Stop first.
bool PostgresCluster::Restart(std::string& error) {
    if (!_initialised) {
        error = "never started";
        return false;
    }
    return StartServer(error);
}

std::string PostgresCluster::Url(const std::string& database) const {
    return std::string("postgresql://") + kUser + ":" + kPassword + "@127.0.0.1:" + std::to_string(_port) +
           "/" + database;
}

bool PostgresCluster::CreateDatabase(const std::string& name, std::string& error) {
    // CREATE DATABASE needs a connection to an existing database, and initdb always makes one
    // called postgres.
    PGconn* c = PQconnectdb(Url("postgres").c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, ("CREATE DATABASE \"" + name + "\"").c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    // The message belongs to the connection, so it is copied before PQfinish frees it. PQfinish is
    // due even when connecting failed.
    if (!ok) error = PQerrorMessage(c);
    PQfinish(c);
    return ok;
}

std::string PostgresCluster::Log() const {
    std::ifstream in(_dir + "/server.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

PostgresCluster& SharedPostgres() {
    static PostgresCluster cluster;
    // A static initialiser runs once, so a failed start is not tried again; its message is kept
    // and fails each later test that asks for the cluster.
    static const std::string failed = [] {
        std::string error;
        return cluster.Start(error) ? std::string() : error;
    }();
    if (!failed.empty()) ADD_FAILURE() << "no PostgreSQL for the test: " << failed;
    return cluster;
}

std::string FreshPostgresDatabase() {
    auto& cluster = SharedPostgres();
    // SharedPostgres has already recorded the failure, so none is added here.
    if (cluster.Port() == 0) return {};
    // Counts for the whole process, giving board_1, board_2 and so on, so tests sharing the
    // cluster do not meet in one database.
    static int made = 0;
    const std::string name = "board_" + std::to_string(++made);
    std::string error;
    if (!cluster.CreateDatabase(name, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    return cluster.Url(name);
}

}  // namespace TestSupport
