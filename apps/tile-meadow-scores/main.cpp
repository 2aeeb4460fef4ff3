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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "scenes/game_content.h"
#include "scenes/hearts_ceiling.h"
#include "scores/postgres_score_store.h"
#include "scores/score_server.h"
#include "scores/sqlite_score_store.h"
#include "services/leaderboard.h"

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
    "  --report-margin N      hearts a report may claim beyond the farm's fastest rate since the\n"
    "                         player's last report (default: what the game can pay at once, and\n"
    "                         the rate over the game's report interval and the request timeout);\n"
    "                         a report over it is a 409\n"
    "  --no-report-bound      take any score a report claims\n"
    "  --content DIR          the game's content, where the farm's and the rewards' tables are read\n"
    "                         for the bound (default: the folder the game reads)\n"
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

// The flags of one run, with their defaults.
struct ScoresOptions {
    std::string listen = "127.0.0.1:8787";
    std::string host;  // from listen, once it is read
    int port = 0;
    std::string dbFile = "tile-meadow-scores.db";
    // Names that pass for the game's own staff.
    std::vector<std::string> blockedNames{"admin", "administrator", "moderator", "mod", "official", "staff"};
    Scores::ServerLimits limits;
    std::string webDir, allowOrigin;
    long long dbConnections = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 16);
    bool reportBound = true;
    long long reportMargin = -1;  // from the content unless given
    std::string contentDir;
};

// Each reads one flag's value into the options; false, with its line on standard error, when the
// value will not do.

bool ReadRate(const std::string& flag, const std::string& v, Scores::ServerLimits& limits) {
    long long n = 0;
    if (v != "0" && !PositiveNumber(v, n)) {
        std::fprintf(stderr, "tile-meadow-scores: %s wants a number of requests a minute, not '%s'\n",
                     flag.c_str(), v.c_str());
        return false;
    }
    const int rate = static_cast<int>(std::min(n, 1000000LL));
    if (flag == "--signin-rate")
        limits.signInsPerMinutePerAddress = rate;
    else if (flag == "--report-rate")
        limits.reportsPerMinutePerToken = rate;
    else
        limits.reportsPerMinutePerAddress = rate;
    return true;
}

bool ReadReportMargin(const std::string& v, long long& margin) {
    if (v != "0" && !PositiveNumber(v, margin)) {
        std::fprintf(stderr, "tile-meadow-scores: --report-margin wants a number of hearts, not '%s'\n",
                     v.c_str());
        return false;
    }
    if (v == "0") margin = 0;
    margin = std::min<long long>(margin, Scores::kMaxScore);
    return true;
}

// An operator's word list: a pipe or a huge file in its place is refused, not waited on.
bool ReadBlockedNames(const std::string& file, std::vector<std::string>& names) {
    const Platform::FileRead read = Platform::Files::ReadFile(file, 1024 * 1024);
    if (!read.Ok()) {
        std::fprintf(stderr, "tile-meadow-scores: cannot read the blocked names in %s: %s\n", file.c_str(),
                     read.Missing() ? "no such file" : read.error.c_str());
        return false;
    }
    for (std::string& w : Scores::ParseBlockedNames(read.bytes)) names.push_back(std::move(w));
    return true;
}

// The timeouts and the connection counts.
bool ReadPositive(const std::string& flag, const std::string& v, ScoresOptions& options) {
    long long n = 0;
    if (!PositiveNumber(v, n)) {
        std::fprintf(stderr, "tile-meadow-scores: %s wants a positive number, not '%s'\n", flag.c_str(),
                     v.c_str());
        return false;
    }
    Scores::ServerLimits& limits = options.limits;
    if (flag == "--request-timeout")
        limits.requestTimeout = std::chrono::milliseconds(n);
    else if (flag == "--db-connections")
        options.dbConnections = std::min(n, 1000LL);
    else if (flag == "--idle-timeout")
        limits.idleTimeout = std::chrono::milliseconds(n);
    else
        limits.maxConnections = static_cast<std::size_t>(n);
    return true;
}

// Reads the flags into options. Returns the exit code when the run ends here: 0 after the help,
// 2 after a flag it cannot take (with its line on standard error).
std::optional<int> ParseOptions(const std::vector<std::string>& args, ScoresOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if ((a == "--signin-rate" || a == "--report-rate" || a == "--address-report-rate") &&
                   hasValue) {
            ok = ReadRate(a, args[++i], options.limits);
        } else if (a == "--no-report-bound") {
            options.reportBound = false;
        } else if (a == "--report-margin" && hasValue) {
            ok = ReadReportMargin(args[++i], options.reportMargin);
        } else if (a == "--content" && hasValue) {
            options.contentDir = args[++i];
        } else if (a == "--forwarded-for") {
            options.limits.forwardedFor = true;
        } else if (a == "--metrics") {
            options.limits.metrics = true;
        } else if (a == "--blocked-names" && hasValue) {
            ok = ReadBlockedNames(args[++i], options.blockedNames);
        } else if (a == "--web" && hasValue) {
            options.webDir = args[++i];
        } else if (a == "--allow-origin" && hasValue) {
            options.allowOrigin = args[++i];
            if (!IsOrigin(options.allowOrigin)) {
                std::fprintf(
                    stderr,
                    "tile-meadow-scores: --allow-origin wants scheme://host[:port] as a browser names it, "
                    "not '%s'\n",
                    options.allowOrigin.c_str());
                return 2;
            }
        } else if ((a == "--listen" || a == "--db") && hasValue) {
            (a == "--listen" ? options.listen : options.dbFile) = args[++i];
        } else if ((a == "--request-timeout" || a == "--idle-timeout" || a == "--max-connections" ||
                    a == "--db-connections") &&
                   hasValue) {
            ok = ReadPositive(a, args[++i], options);
        } else {
            std::fprintf(stderr, "tile-meadow-scores: unknown or incomplete argument '%s'\n%s", a.c_str(),
                         kUsage);
            return 2;
        }
        if (!ok) return 2;
    }
    // The address is checked once every flag is read, so a later --listen still counts.
    if (!SplitListen(options.listen, options.host, options.port)) {
        std::fprintf(stderr, "tile-meadow-scores: --listen wants ADDR:PORT, not '%s'\n",
                     options.listen.c_str());
        return 2;
    }
    return std::nullopt;
}

// Blocked before the first thread starts (the server's store threads among them): a thread
// that does not block them would take the signal and die of it, database open.
sigset_t BlockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A hang-up would end the server with the database open; there is nothing it could reload
    // (the address and the file are taken once), so it says so and goes on.
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

// The farm's fastest rate and what the game pays at once, from the tables the game itself
// reads; a server that cannot read them does not guess (and gets no bound, with its log line).
std::optional<Scores::ReportBound> ReckonReportBound(ScoresOptions& options, spdlog::logger& log,
                                                     std::string& boundLine) {
    Scores::ReportBound bound;
    boundLine = "reports are not bounded";
    if (!options.reportBound) return bound;
    if (options.contentDir.empty()) options.contentDir = Content::ContentDir();
    std::vector<std::string> problems;
    const Content::HeartsCeiling ceiling = Content::LoadHeartsCeiling(options.contentDir, problems);
    if (!problems.empty() || ceiling.perSecond <= 0) {
        log.error("cannot reckon the bound on reports from {}: {}", options.contentDir,
                  problems.empty() ? std::string("no breed earns hearts") : problems.front());
        return std::nullopt;
    }
    // The game reports every AutoSyncScore::kInterval seconds of its own time, which a run
    // at a fixed step (or reports bunched up after a wait) packs into no time at all: one
    // interval of the rate goes into the default margin. So does the request timeout: a
    // report held up in the network may arrive that late while the next one does not.
    const double interval = static_cast<double>(Leaderboard::AutoSyncScore::kInterval);
    const double timeout = std::chrono::duration<double>(options.limits.requestTimeout).count();
    bound.on = true;
    bound.perSecond = ceiling.perSecond;
    bound.margin = options.reportMargin >= 0
                       ? options.reportMargin
                       : static_cast<std::int64_t>(
                             std::ceil(ceiling.Lumps() + ceiling.perSecond * (interval + timeout)));
    boundLine = fmt::format("reports held to {:g} hearts a second since the last plus {} (from {})",
                            bound.perSecond, bound.margin, options.contentDir);
    return bound;
}

// An open store with what the log says of it.
struct OpenedStore {
    std::unique_ptr<Scores::IScoreStore> store;
    std::string opened;  // its line at start
    // The store's counts, for the last line of a clean stop.
    std::function<std::pair<std::int64_t, std::int64_t>()> counts;
    std::string error;  // why there is no store
};

// Opens PostgreSQL or SQLite by the form of the address; a pool of PostgreSQL connections also
// sets how many store threads the server runs.
OpenedStore OpenStore(const ScoresOptions& options, Scores::ServerLimits& limits) {
    OpenedStore out;
    const std::string& dbFile = options.dbFile;
    if (Scores::IsPostgresUrl(dbFile)) {
        auto pg =
            Scores::PostgresScoreStore::Open(dbFile, static_cast<int>(options.dbConnections), out.error);
        if (pg) {
            // Every connection may be busy with a call at once; more threads would only wait.
            limits.storeThreads = pg->PoolSize();
            out.opened = fmt::format("{} players, {} scores in {} ({} connections)", pg->PlayerCount(),
                                     pg->ScoreCount(), Scores::MaskConnectionString(dbFile), pg->PoolSize());
            out.counts = [p = pg.get()] { return std::pair{p->PlayerCount(), p->ScoreCount()}; };
            out.store = std::move(pg);
        }
    } else {
        auto lite = Scores::SqliteScoreStore::Open(dbFile, out.error);
        if (lite) {
            out.opened =
                fmt::format("{} players, {} scores in {}", lite->PlayerCount(), lite->ScoreCount(), dbFile);
            out.counts = [l = lite.get()] { return std::pair{l->PlayerCount(), l->ScoreCount()}; };
            out.store = std::move(lite);
        }
    }
    return out;
}

// The database, the log and the listening socket need a few descriptors of their own.
void FitConnectionsToFileLimit(Scores::ServerLimits& limits, spdlog::logger& log) {
    const rlim_t files = RaiseOpenFileLimit();
    const std::size_t fit = files > 64 ? static_cast<std::size_t>(files - 64) : 1;
    if (limits.maxConnections > fit) {
        log.warn("at most {} connections: the open-file limit is {}", fit,
                 static_cast<unsigned long long>(files));
        limits.maxConnections = fit;
    }
}

// Answers until stopped, then closes the store; the exit code of the run.
int Serve(const ScoresOptions& options, OpenedStore& db, const Scores::ServerLimits& limits,
          const std::string& boundLine, const sigset_t& stopSignals,
          const std::shared_ptr<spdlog::logger>& log) {
    std::string error;
    auto server = std::make_unique<Scores::ScoreServer>(
        *db.store, [log](const std::string& line) { log->info("{}", line); }, limits);
    server->SetBlockedNames(options.blockedNames);
    if (!options.allowOrigin.empty()) server->AllowOrigin(options.allowOrigin);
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
    if (!options.webDir.empty() && !server->ServeFiles(options.webDir, readFile, error)) {
        log->error("{}", error);
        return 2;
    }
    if (!server->Bind(options.host, options.port, error)) {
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

    log->info("{}", db.opened);
    log->info("{}", boundLine);
    if (!options.webDir.empty()) log->info("serving the browser build in {}", options.webDir);
    if (!options.allowOrigin.empty()) log->info("pages of {} may call the board", options.allowOrigin);
    std::printf("Listening on %s:%d\n", options.host.c_str(), server->Port());
    std::fflush(stdout);
    const bool ok = server->Run();
    served = true;
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    // The store's threads are joined with the server, before the database they use is closed
    // (which checkpoints its write-ahead log into the file).
    server.reset();
    const auto [players, scores] = db.counts();
    db.store.reset();
    // A PostgreSQL address may carry its password: the log only ever shows it masked.
    const std::string& dbFile = options.dbFile;
    log->info("stopped: {} players, {} scores in {}, database closed", players, scores,
              Scores::IsPostgresUrl(dbFile) ? Scores::MaskConnectionString(dbFile) : dbFile);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ScoresOptions options;
    if (const auto exit = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options))
        return *exit;
    const sigset_t stopSignals = BlockStopSignals();

    auto log = spdlog::stderr_color_mt("scores");
    log->set_pattern("%Y-%m-%dT%H:%M:%S.%e [%l] %v");
    log->set_level(spdlog::level::info);

    std::string boundLine;
    const std::optional<Scores::ReportBound> bound = ReckonReportBound(options, *log, boundLine);
    if (!bound) return 2;
    Scores::ServerLimits limits = options.limits;
    OpenedStore db = OpenStore(options, limits);
    if (!db.store) {
        log->error("{}", db.error);
        return 1;
    }
    db.store->SetReportBound(*bound);
    FitConnectionsToFileLimit(limits, *log);
    return Serve(options, db, limits, boundLine, stopSignals, log);
}
