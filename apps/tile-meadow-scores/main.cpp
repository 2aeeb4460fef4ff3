// tile-meadow-scores: the hearts leaderboard as a small HTTP/JSON service, on one SQLite file or
// on a PostgreSQL database that any number of these servers share. Players sign in with a name
// and a device id, report their scores and read the boards; see src/scores/score_server.h for
// the routes.
#include <signal.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "scores/postgres_score_store.h"
#include "scores/score_server.h"
#include "scores/sqlite_score_store.h"

namespace {

constexpr const char* kUsage =
    "usage: tile-meadow-scores [--listen ADDR:PORT] [--db FILE|postgresql://...] [--db-connections N]\n"
    "                          [--request-timeout MS] [--idle-timeout MS] [--max-connections N]\n"
    "                          [--web DIR] [--allow-origin ORIGIN]\n"
    "  --listen ADDR:PORT     where to answer (default 127.0.0.1:8787; port 0 takes a free one,\n"
    "                         and the line \"Listening on ADDR:PORT\" on standard output names it)\n"
    "  --db FILE              the SQLite file of players and scores (default tile-meadow-scores.db)\n"
    "  --db postgresql://...  a PostgreSQL database instead, shared by any number of servers: a\n"
    "                         libpq URI or \"host=... dbname=...\" string; the password from it, from\n"
    "                         PGPASSWORD or from PGPASSFILE (never logged)\n"
    "  --db-connections N     connections to PostgreSQL of this server (default: one per core, 2..16)\n"
    "  --signin-rate N        sign-ins a minute from one address (default 120)\n"
    "  --report-rate N        reports a minute for one player's token (default 30)\n"
    "  --address-report-rate N  reports a minute from one address (default 1200); for any rate\n"
    "                         0 means none, and one over it is a 429 with Retry-After\n"
    "  --forwarded-for        count rates by the last X-Forwarded-For address (behind a load\n"
    "                         balancer that sets it)\n"
    "  --metrics              answer GET /metrics (Prometheus text: requests by route and status,\n"
    "                         latency, database errors, connections in use); off by default\n"
    "  --blocked-names FILE   more names to refuse at sign-in, one word a line ('#' starts a comment),\n"
    "                         beside a few the server always refuses (admin, moderator, ...)\n"
    "  --web DIR              also serve the browser build in DIR (\"/\" is its index.html), so the\n"
    "                         game and its board share one origin\n"
    "  --allow-origin ORIGIN  let pages of ORIGIN (scheme://host[:port]) call the board from\n"
    "                         elsewhere (CORS); pages of other origins cannot by default\n"
    "  --request-timeout MS   time for a whole request, first byte to last (default 10000)\n"
    "  --idle-timeout MS      how long a connection may wait between requests (default 5000)\n"
    "  --max-connections N    open connections at most (default 20000, and no more than the\n"
    "                         open-file limit allows)\n"
    "  --help                 this text\n"
    "GET /health answers {\"status\":\"ok\"} once the server takes requests, and 503 while\n"
    "the database cannot be written.\n";

bool SplitListen(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string p = text.substr(colon + 1);
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
    return ec == std::errc() && end == p.data() + p.size() && port >= 0 && port <= 65535;
}

// scheme://host[:port], as a browser sends it in Origin: nothing after the host, no slash.
bool IsOrigin(const std::string& text) {
    for (const std::string scheme : {"http://", "https://"}) {
        if (text.rfind(scheme, 0) != 0) continue;
        const std::string rest = text.substr(scheme.size());
        return !rest.empty() && rest.find_first_of("/?# ") == std::string::npos;
    }
    return false;
}

bool PositiveNumber(const std::string& text, long long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out > 0;
}

// Every connection is a descriptor: the soft limit (often 1024) goes up to the hard one.
rlim_t RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:8787";
    std::string dbFile = "tile-meadow-scores.db";
    // Names that pass for the game's own staff.
    std::vector<std::string> blockedNames{"admin", "administrator", "moderator", "mod", "official", "staff"};
    Scores::ServerLimits limits;
    std::string webDir, allowOrigin;
    long long dbConnections = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 16);
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if ((a == "--signin-rate" || a == "--report-rate" || a == "--address-report-rate") &&
            i + 1 < args.size()) {
            long long n = 0;
            const std::string& v = args[++i];
            if (v != "0" && !PositiveNumber(v, n)) {
                std::fprintf(stderr, "tile-meadow-scores: %s wants a number of requests a minute, not '%s'\n",
                             a.c_str(), v.c_str());
                return 2;
            }
            const int rate = static_cast<int>(std::min(n, 1000000LL));
            if (a == "--signin-rate")
                limits.signInsPerMinutePerAddress = rate;
            else if (a == "--report-rate")
                limits.reportsPerMinutePerToken = rate;
            else
                limits.reportsPerMinutePerAddress = rate;
            continue;
        }
        if (a == "--forwarded-for") {
            limits.forwardedFor = true;
            continue;
        }
        if (a == "--metrics") {
            limits.metrics = true;
            continue;
        }
        if (a == "--blocked-names" && i + 1 < args.size()) {
            // An operator's word list: a pipe or a huge file in its place is refused, not waited on.
            const std::string file = args[++i];
            const Platform::FileRead read = Platform::Files::ReadFile(file, 1024 * 1024);
            if (!read.Ok()) {
                std::fprintf(stderr, "tile-meadow-scores: cannot read the blocked names in %s: %s\n",
                             file.c_str(), read.Missing() ? "no such file" : read.error.c_str());
                return 2;
            }
            for (std::string& w : Scores::ParseBlockedNames(read.bytes)) blockedNames.push_back(std::move(w));
            continue;
        }
        if (a == "--web" && i + 1 < args.size()) {
            webDir = args[++i];
            continue;
        }
        if (a == "--allow-origin" && i + 1 < args.size()) {
            allowOrigin = args[++i];
            if (!IsOrigin(allowOrigin)) {
                std::fprintf(stderr,
                             "tile-meadow-scores: --allow-origin wants scheme://host[:port] as a browser "
                             "names it, not '%s'\n",
                             allowOrigin.c_str());
                return 2;
            }
            continue;
        }
        if ((a == "--listen" || a == "--db") && i + 1 < args.size()) {
            (a == "--listen" ? listen : dbFile) = args[++i];
            continue;
        }
        if ((a == "--request-timeout" || a == "--idle-timeout" || a == "--max-connections" ||
             a == "--db-connections") &&
            i + 1 < args.size()) {
            long long n = 0;
            if (!PositiveNumber(args[++i], n)) {
                std::fprintf(stderr, "tile-meadow-scores: %s wants a positive number, not '%s'\n", a.c_str(),
                             args[i].c_str());
                return 2;
            }
            if (a == "--request-timeout")
                limits.requestTimeout = std::chrono::milliseconds(n);
            else if (a == "--db-connections")
                dbConnections = std::min(n, 1000LL);
            else if (a == "--idle-timeout")
                limits.idleTimeout = std::chrono::milliseconds(n);
            else
                limits.maxConnections = static_cast<std::size_t>(n);
            continue;
        }
        std::fprintf(stderr, "tile-meadow-scores: unknown or incomplete argument '%s'\n%s", a.c_str(),
                     kUsage);
        return 2;
    }
    // Blocked before the first thread starts (the server's store threads among them): a thread
    // that does not block them would take the signal and die of it, database open.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A hang-up would end the server with the database open; there is nothing it could reload
    // (the address and the file are taken once), so it says so and goes on.
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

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
    std::unique_ptr<Scores::IScoreStore> store;
    std::string opened;
    // The stores' counts, for the last line of a clean stop.
    std::function<std::pair<std::int64_t, std::int64_t>()> counts;
    if (Scores::IsPostgresUrl(dbFile)) {
        auto pg = Scores::PostgresScoreStore::Open(dbFile, static_cast<int>(dbConnections), error);
        if (pg) {
            // Every connection may be busy with a call at once; more threads would only wait.
            limits.storeThreads = pg->PoolSize();
            opened = fmt::format("{} players, {} scores in {} ({} connections)", pg->PlayerCount(),
                                 pg->ScoreCount(), Scores::MaskConnectionString(dbFile), pg->PoolSize());
            counts = [p = pg.get()] { return std::pair{p->PlayerCount(), p->ScoreCount()}; };
            store = std::move(pg);
        }
    } else {
        auto lite = Scores::SqliteScoreStore::Open(dbFile, error);
        if (lite) {
            opened =
                fmt::format("{} players, {} scores in {}", lite->PlayerCount(), lite->ScoreCount(), dbFile);
            counts = [l = lite.get()] { return std::pair{l->PlayerCount(), l->ScoreCount()}; };
            store = std::move(lite);
        }
    }
    if (!store) {
        log->error("{}", error);
        return 1;
    }
    // The database, the log and the listening socket need a few descriptors of their own.
    const rlim_t files = RaiseOpenFileLimit();
    const std::size_t fit = files > 64 ? static_cast<std::size_t>(files - 64) : 1;
    if (limits.maxConnections > fit) {
        log->warn("at most {} connections: the open-file limit is {}", fit,
                  static_cast<unsigned long long>(files));
        limits.maxConnections = fit;
    }
    auto server = std::make_unique<Scores::ScoreServer>(
        *store, [log](const std::string& line) { log->info("{}", line); }, limits);
    server->SetBlockedNames(blockedNames);
    if (!allowOrigin.empty()) server->AllowOrigin(allowOrigin);
    const auto readFile = [](const std::string& path, std::size_t maxBytes, std::string& bytes,
                             std::string& why) {
        Platform::FileRead read = Platform::Files::ReadFile(path, maxBytes);
        if (!read.Ok()) {
            why = read.Missing() ? "no such file" : read.error;
            return false;
        }
        bytes = std::move(read.bytes);
        return true;
    };
    if (!webDir.empty() && !server->ServeFiles(webDir, readFile, error)) {
        log->error("{}", error);
        return 2;
    }
    if (!server->Bind(host, port, error)) {
        log->error("{}", error);
        return 1;
    }

    // Interrupt and terminate end the server cleanly: a thread waits for them and stops it. The
    // first lets the requests in flight finish; a second cuts them off.
    std::atomic<bool> served{false};
    std::thread waiter([&] {
        for (int seen = 0;;) {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            if (served) return;
            if (sig == SIGHUP) {
                log->warn("signal {}: nothing to reload; a restart reads new settings", sig);
                continue;
            }
            if (seen++ == 0) {
                log->info("signal {}: stopping once the requests in flight are answered", sig);
                server->Stop();
            } else {
                log->info("signal {} again: stopping now", sig);
                server->StopNow();
            }
        }
    });

    log->info("{}", opened);
    if (!webDir.empty()) log->info("serving the browser build in {}", webDir);
    if (!allowOrigin.empty()) log->info("pages of {} may call the board", allowOrigin);
    std::printf("Listening on %s:%d\n", host.c_str(), server->Port());
    std::fflush(stdout);
    const bool ok = server->Run();
    served = true;
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    // The store's threads are joined with the server, before the database they use is closed
    // (which checkpoints its write-ahead log into the file).
    server.reset();
    const auto [players, scores] = counts();
    store.reset();
    // A PostgreSQL address may carry its password: the log only ever shows it masked.
    log->info("stopped: {} players, {} scores in {}, database closed", players, scores,
              Scores::IsPostgresUrl(dbFile) ? Scores::MaskConnectionString(dbFile) : dbFile);
    return ok ? 0 : 1;
}
