// tile-meadow-scores: the hearts leaderboard as a small HTTP/JSON service on one SQLite file.
// Players sign in with a name and a device id, report their scores and read the boards; see
// src/scores/score_server.h for the routes.
#include <signal.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scores/score_server.h"
#include "scores/sqlite_score_store.h"

namespace {

// Turns the command line into an address and a database file, opens the store, binds the server to
// the address and then serves until a signal stops it. The steps run in that order, so a bad
// argument ends with exit code 2 before the database is touched, and a store or address that can't
// be opened ends with 1 before anything is printed on standard output. The line naming the address
// comes after binding, because only then is the real port known.
constexpr const char* kUsage =
    "usage: tile-meadow-scores [--listen ADDR:PORT] [--db FILE]\n"
    "  --listen ADDR:PORT  where to answer (default 127.0.0.1:8787; port 0 takes a free one,\n"
    "                      and the line \"Listening on ADDR:PORT\" on standard output names it)\n"
    "  --db FILE           the SQLite file of players and scores (default tile-meadow-scores.db)\n"
    "  --help              this text\n"
    "GET /health answers {\"status\":\"ok\"} once the server takes requests.\n";

// Cuts at the last colon, so an IPv6 host may hold colons itself: "[::1]:8787" gives host "::1"
// and port 8787. A text with no colon or with nothing before it is refused. On false, host and
// port may already have been changed.
bool SplitListen(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string p = text.substr(colon + 1);
    // An empty port fails in ec, and so does one too big for an int; "80x" parses but stops short
    // of the end, and "-1" parses fully but falls to the range test.
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
    return ec == std::errc() && end == p.data() + p.size() && port >= 0 && port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:8787";
    std::string dbFile = "tile-meadow-scores.db";
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A flag in last place has no value and falls through to the error below. The next
        // argument is taken as the value whatever it looks like, so "--db --help" names a file
        // "--help".
        if ((a == "--listen" || a == "--db") && i + 1 < args.size()) {
            (a == "--listen" ? listen : dbFile) = args[++i];
            continue;
        }
        std::fprintf(stderr, "tile-meadow-scores: unknown or incomplete argument '%s'\n%s", a.c_str(),
                     kUsage);
        return 2;
    }
    std::string host;
    int port = 0;
    if (!SplitListen(listen, host, port)) {
        std::fprintf(stderr, "tile-meadow-scores: --listen wants ADDR:PORT, not '%s'\n", listen.c_str());
        return 2;
    }

    auto log = spdlog::stderr_color_mt("scores");
    log->set_pattern("%Y-%m-%dT%H:%M:%S.%e [%l] %v");
    log->set_level(spdlog::level::info);

    std::string error;
    auto store = Scores::SqliteScoreStore::Open(dbFile, error);
    if (!store) {
        log->error("{}", error);
        return 1;
    }
    Scores::ScoreServer server(*store, [log](const std::string& line) { log->info("{}", line); });
    if (!server.Bind(host, port, error)) {
        log->error("{}", error);
        return 1;
    }

    // Interrupt and terminate end the server cleanly: a thread waits for them and stops it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // sigwait needs the signals blocked, or their default action would end the process. A new
    // thread inherits its creator's mask, so this must come before the waiter and before Run.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        log->info("signal {}: stopping", sig);
        server.Stop();
    });
    waiter.detach();

    log->info("{} players, {} scores in {}", store->PlayerCount(), store->ScoreCount(), dbFile);
    std::printf("Listening on %s:%d\n", host.c_str(), server.Port());
    // Standard output is fully buffered when it goes to a pipe, so without the flush a program
    // waiting for this line might not see it while the server runs.
    std::fflush(stdout);
    const bool ok = server.Run();
    log->info("stopped");
    return ok ? 0 : 1;
}
