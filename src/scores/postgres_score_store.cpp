#include "scores/postgres_score_store.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>

#include "scores/sqlite_score_store.h"

namespace Scores {

namespace {

// Each step brings the schema from the version before it to its own; a database is migrated at
// start by the first server to take the lock, and the others find it done.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE players(
    id BIGSERIAL PRIMARY KEY,
    device_hash TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    token_hash TEXT NOT NULL UNIQUE,
    created BIGINT NOT NULL);
CREATE TABLE scores(
    board BIGINT NOT NULL,
    player BIGINT NOT NULL REFERENCES players(id),
    score BIGINT NOT NULL,
    updated BIGINT NOT NULL,
    PRIMARY KEY(board, player));
CREATE INDEX scores_order ON scores(board, score DESC, updated, player);
)sql",
    // What the bound on reports needs of a player's last report on a board: its highest score
    // taken and when (the database's clock). Scores kept before count as reported when reached.
    R"sql(
ALTER TABLE scores ADD COLUMN claimed BIGINT NOT NULL DEFAULT 0,
                   ADD COLUMN claimed_at BIGINT NOT NULL DEFAULT 0;
UPDATE scores SET claimed = score, claimed_at = updated;
)sql",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));
// Any fixed number: servers starting together on one database migrate one at a time.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7274631)";

// The database's clock, so that "who got there first" and the time since a report mean the same
// on every server; a test may name the instant instead.
constexpr const char* kNow = "(extract(epoch FROM clock_timestamp()) * 1000)::bigint";

// Places strictly before the player `me` on the board $1: higher, or equal and there first. The
// player's values come from scalar subqueries, which the planner evaluates once and uses as
// bounds of the order index; a join on `me` would filter the whole board instead.
constexpr const char* kBefore =
    "s.board = $1 AND s.score >= (SELECT score FROM me) AND "
    "(s.score > (SELECT score FROM me) OR (s.updated, s.player) < (SELECT updated, player FROM me))";
constexpr const char* kAfter =
    "s.board = $1 AND s.score <= (SELECT score FROM me) AND "
    "(s.score < (SELECT score FROM me) OR (s.updated, s.player) > (SELECT updated, player FROM me))";

struct Statement {
    const char* name;
    std::string sql;
    int params;
};

const std::vector<Statement>& Statements() {
    static const std::vector<Statement> all = {
        {"signin",
         std::string("INSERT INTO players(device_hash, name, token_hash, created) VALUES($1, $2, $3, "
                     "coalesce($4::bigint, ") +
             kNow +
             ")) ON CONFLICT(device_hash) DO UPDATE SET name = excluded.name, token_hash = "
             "excluded.token_hash "
             "RETURNING id, name",
         4},
        {"player", "SELECT id FROM players WHERE token_hash = $1", 1},
        // One statement: the bound's check and the write, so two servers taking reports for
        // one player at once cannot both spend the same allowance. A first report is checked
        // against the sign-in here; a later one in the update's WHERE, which sees the row as the
        // other server left it. $5 (per second) is null when the bound is off. Every report
        // taken moves the claim on; the best and the instant it was reached only move up.
        {"report",
         std::string("WITH p AS (SELECT id, created FROM players WHERE token_hash = $1), "
                     "t AS (SELECT coalesce($4::bigint, ") +
             kNow +
             ") AS now) "
             "INSERT INTO scores(board, player, score, updated, claimed, claimed_at) "
             "SELECT $2::bigint, p.id, $3::bigint, t.now, $3::bigint, t.now FROM p, t "
             "WHERE $5::float8 IS NULL "
             "OR EXISTS (SELECT 1 FROM scores s WHERE s.board = $2 AND s.player = p.id) "
             "OR $3::bigint <= $5::float8 * greatest(0, t.now - p.created) / 1000.0 + $6::bigint "
             "ON CONFLICT(board, player) DO UPDATE SET "
             "updated = CASE WHEN excluded.score > scores.score "
             "THEN excluded.updated ELSE scores.updated END, "
             "score = greatest(scores.score, excluded.score), "
             "claimed = greatest(scores.claimed, excluded.claimed), claimed_at = excluded.claimed_at "
             "WHERE $5::float8 IS NULL OR excluded.score <= scores.claimed + $5::float8 * "
             "greatest(0, excluded.claimed_at - scores.claimed_at) / 1000.0 + $6::bigint "
             "RETURNING score",
         6},
        // After a report wrote nothing: whose token, and what the bound was reckoned from.
        {"claim",
         std::string("SELECT p.id, s.claimed, s.claimed_at, p.created, coalesce($3::bigint, ") + kNow +
             ") FROM players p LEFT JOIN scores s ON s.board = $2 AND s.player = p.id "
             "WHERE p.token_hash = $1",
         3},
        {"top",
         "SELECT s.player, p.name, s.score FROM scores s JOIN players p ON p.id = s.player WHERE s.board = "
         "$1 "
         "ORDER BY s.score DESC, s.updated, s.player LIMIT $2",
         2},
        // One statement, so one snapshot: the places and their ranks agree with each other while
        // other servers write. Each part walks the order index from the player outwards.
        {"window",
         std::string(
             "WITH me AS (SELECT score, updated, player FROM scores WHERE board = $1 AND player = $2), "
             "pos AS (SELECT count(*) AS n FROM scores s WHERE ") +
             kBefore +
             "), above AS (SELECT player, score, row_number() OVER (ORDER BY score, updated DESC, player "
             "DESC) AS k "
             "FROM (SELECT s.player, s.score, s.updated FROM scores s WHERE " +
             kBefore +
             " ORDER BY s.score, s.updated DESC, s.player DESC LIMIT $3) x), "
             "below AS (SELECT player, score, row_number() OVER (ORDER BY score DESC, updated, player) AS k "
             "FROM (SELECT s.player, s.score, s.updated FROM scores s WHERE " +
             kAfter +
             " ORDER BY s.score DESC, s.updated, s.player LIMIT $3) y), "
             "w AS (SELECT pos.n - a.k + 1 AS rank, a.player, a.score FROM above a, pos "
             "UNION ALL SELECT pos.n + 1, me.player, me.score FROM me, pos "
             "UNION ALL SELECT pos.n + 1 + b.k, b.player, b.score FROM below b, pos) "
             // The names one by one: a join invites a plan that reads all the players.
             "SELECT w.rank, w.player, (SELECT name FROM players p WHERE p.id = w.player), w.score FROM w "
             "ORDER BY w.rank",
         3},
        {"ping", "SELECT 1", 0},
    };
    return all;
}

class Result {
  public:
    explicit Result(PGresult* r) : _r(r) {}
    ~Result() { PQclear(_r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool Ok() const {
        const auto s = _r ? PQresultStatus(_r) : PGRES_FATAL_ERROR;
        return s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
    }
    int Rows() const { return PQntuples(_r); }
    bool Null(int row, int col) const { return PQgetisnull(_r, row, col) != 0; }
    std::int64_t Int(int row, int col) const { return std::strtoll(PQgetvalue(_r, row, col), nullptr, 10); }
    std::string Text(int row, int col) const {
        return std::string(PQgetvalue(_r, row, col), static_cast<std::size_t>(PQgetlength(_r, row, col)));
    }

  private:
    PGresult* _r;
};

std::string ErrorOf(PGconn* c) {
    std::string m = PQerrorMessage(c);
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return m.empty() ? "unknown error" : m;
}

// Runs a prepared statement; `broken` tells a lost connection from a statement that failed.
// An empty parameter is SQL's null.
PGresult* Run(PGconn* c, const char* name, const std::vector<std::optional<std::string>>& params,
              bool& broken) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    PGresult* r =
        PQexecPrepared(c, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
    if (!r || PQstatus(c) != CONNECTION_OK) broken = true;
    return r;
}

bool Exec(PGconn* c, const char* sql, std::string& error) {
    Result r(PQexec(c, sql));
    if (r.Ok()) return true;
    error = ErrorOf(c);
    return false;
}

bool Migrate(PGconn* c, std::string& error) {
    if (!Exec(c, "BEGIN", error)) return false;
    auto fail = [&](const std::string& what) {
        std::string ignored;
        Exec(c, "ROLLBACK", ignored);
        error = what + ": " + error;
        return false;
    };
    if (!Exec(c, kMigrationLock, error)) return fail("cannot lock the schema");
    if (!Exec(c, "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)", error))
        return fail("cannot create the version table");
    int version = 0;
    {
        Result r(PQexec(c, "SELECT coalesce(max(version), 0) FROM schema_version"));
        if (!r.Ok() || r.Rows() != 1) {
            error = ErrorOf(c);
            return fail("cannot read the schema version");
        }
        version = static_cast<int>(r.Int(0, 0));
    }
    if (version > kSchemaVersion) {
        error = "version " + std::to_string(version) + " is newer than this server knows (" +
                std::to_string(kSchemaVersion) + ")";
        return fail("cannot use the database");
    }
    for (int v = version; v < kSchemaVersion; ++v)
        if (!Exec(c, kMigrations[v], error))
            return fail("cannot migrate the schema to version " + std::to_string(v + 1));
    if (version < kSchemaVersion) {
        const std::string set = "DELETE FROM schema_version; INSERT INTO schema_version(version) VALUES(" +
                                std::to_string(kSchemaVersion) + ")";
        if (!Exec(c, set.c_str(), error)) return fail("cannot record the schema version");
    }
    return Exec(c, "COMMIT", error) || fail("cannot commit the schema");
}

}  // namespace

bool IsPostgresUrl(const std::string& db) {
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) return true;
    // A "key=value ..." connection string names at least one of these.
    static const std::regex keyword(R"((^|\s)(host|hostaddr|dbname|service|port|user)\s*=)");
    return std::regex_search(db, keyword);
}

std::string MaskConnectionString(const std::string& conninfo) {
    if (conninfo.rfind("postgresql://", 0) == 0 || conninfo.rfind("postgres://", 0) == 0) {
        // scheme://user:password@host → scheme://user:***@host; and a password in the query.
        static const std::regex userinfo(R"(^([a-z]+://[^:/@?#]*):[^@/?#]*@)");
        static const std::regex query(R"(([?&]password=)[^&#]*)");
        return std::regex_replace(std::regex_replace(conninfo, userinfo, "$1:***@"), query, "$1***");
    }
    // key=value pairs, the value plain or in single quotes with backslash escapes.
    static const std::regex pair(R"((\bpassword\s*=\s*)('([^'\\]|\\.)*'|\S*))");
    return std::regex_replace(conninfo, pair, "$1***");
}

class PostgresScoreStore::Lease {
  public:
    explicit Lease(PostgresScoreStore& s) : _s(s) {
        std::unique_lock<std::mutex> lock(_s._mutex);
        _s._free.wait(lock, [&] { return !_s._idle.empty(); });
        conn = _s._idle.back();
        _s._idle.pop_back();
        ++_s._busy;
    }
    ~Lease() {
        {
            std::lock_guard<std::mutex> lock(_s._mutex);
            _s._idle.push_back(conn);
            --_s._busy;
        }
        _s._free.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PGconn* conn = nullptr;  // null: the slot lost its connection and makes a new one

  private:
    PostgresScoreStore& _s;
};

PGconn* PostgresScoreStore::Connect(std::string& error) {
    // The caller's own settings come after these and win. A database that hangs rather than
    // going away costs a call ten seconds, not a store thread for good.
    const char* keys[] = {"connect_timeout",
                          "client_encoding",
                          "application_name",
                          "options",
                          "keepalives_idle",
                          "dbname",
                          nullptr};
    const char* values[] = {
        "5", "UTF8", "tile-meadow-scores", "-c statement_timeout=10000", "30", _conninfo.c_str(), nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 1);
    if (!c) {
        error = "out of memory";
        return nullptr;
    }
    if (PQstatus(c) != CONNECTION_OK) {
        error = ErrorOf(c);
        PQfinish(c);
        return nullptr;
    }
    for (const Statement& st : Statements()) {
        Result r(PQprepare(c, st.name, st.sql.c_str(), st.params, nullptr));
        if (!r.Ok()) {
            error = std::string("cannot prepare ") + st.name + ": " + ErrorOf(c);
            PQfinish(c);
            return nullptr;
        }
    }
    return c;
}

std::unique_ptr<PostgresScoreStore> PostgresScoreStore::Open(const std::string& conninfo, int connections,
                                                             std::string& error) {
    std::unique_ptr<PostgresScoreStore> store(new PostgresScoreStore());
    store->_conninfo = conninfo;
    store->_size = std::max(1, connections);
    // The schema first: the statements are prepared against it.
    {
        const char* keys[] = {"connect_timeout", "client_encoding", "dbname", nullptr};
        const char* values[] = {"5", "UTF8", conninfo.c_str(), nullptr};
        PGconn* c = PQconnectdbParams(keys, values, 1);
        if (!c || PQstatus(c) != CONNECTION_OK) {
            error = "cannot connect to " + MaskConnectionString(conninfo) + ": " +
                    (c ? ErrorOf(c) : "out of memory");
            PQfinish(c);
            return nullptr;
        }
        // Only warnings and worse from the server; CREATE ... notices are noise here.
        { Result quiet(PQexec(c, "SET client_min_messages = warning")); }
        const bool migrated = Migrate(c, error);
        PQfinish(c);
        if (!migrated) {
            error = MaskConnectionString(conninfo) + ": " + error;
            return nullptr;
        }
    }
    for (int i = 0; i < store->_size; ++i) {
        PGconn* c = store->Connect(error);
        if (!c) {
            error = "cannot connect to " + MaskConnectionString(conninfo) + ": " + error;
            return nullptr;
        }
        store->_idle.push_back(c);
    }
    return store;
}

PostgresScoreStore::~PostgresScoreStore() {
    for (PGconn* c : _idle) PQfinish(c);
}

template <typename Body>
Outcome PostgresScoreStore::WithConnection(const char* what, Body&& body) {
    Lease lease(*this);
    Outcome last;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!lease.conn) {
            std::string error;
            lease.conn = Connect(error);
            if (!lease.conn) return Outcome::Fail(Status::Unavailable, std::string(what) + ": " + error);
        }
        bool broken = false;
        last = body(lease.conn, broken);
        if (!broken) return last;
        // Lost on the way (the database restarted, a proxy closed it): a fresh connection gets
        // one more go, as the statements are safe to repeat.
        PQfinish(lease.conn);
        lease.conn = nullptr;
    }
    return last;
}

Outcome PostgresScoreStore::PlayerOf(PGconn* c, std::string_view token, std::int64_t& player, bool& broken) {
    Result r(Run(c, "player", {Sha256Hex(token)}, broken));
    if (!r.Ok()) return Outcome::Fail(Status::Unavailable, "cannot read the players: " + ErrorOf(c));
    if (r.Rows() == 0) return Outcome::Fail(Status::Unauthorized, "unknown token");
    player = r.Int(0, 0);
    return Outcome::Ok();
}

Outcome PostgresScoreStore::SignIn(std::string_view name, std::string_view deviceId, Session& out) {
    std::string cleaned;
    if (Outcome o = CheckName(name, cleaned); !o) return o;
    if (Outcome o = CheckDeviceId(deviceId); !o) return o;
    const std::string device = Sha256Hex(deviceId);
    const std::string token = NewToken();
    const std::string tokenHash = Sha256Hex(token);
    return WithConnection("cannot sign in", [&](PGconn* c, bool& broken) {
        Result r(Run(c, "signin", {device, cleaned, tokenHash, NowParam()}, broken));
        if (!r.Ok() || r.Rows() != 1)
            return Outcome::Fail(Status::Unavailable, "cannot sign in: " + ErrorOf(c));
        out.playerId = r.Int(0, 0);
        out.name = r.Text(0, 1);
        out.token = token;
        return Outcome::Ok();
    });
}

Outcome PostgresScoreStore::Identify(std::string_view token, std::int64_t& playerId) {
    playerId = 0;
    if (token.empty()) return Outcome::Fail(Status::Unauthorized, "no token");
    return WithConnection("cannot read the players",
                          [&](PGconn* c, bool& broken) { return PlayerOf(c, token, playerId, broken); });
}

Outcome PostgresScoreStore::Report(std::string_view token, std::int64_t board, std::int64_t score,
                                   std::int64_t& best) {
    if (Outcome o = CheckScore(score); !o) return o;
    if (token.empty()) return Outcome::Fail(Status::Unauthorized, "no token");
    const std::string tokenHash = Sha256Hex(token);
    const std::string b = std::to_string(board);
    const ReportBound bound = Bound();
    const std::optional<std::string> now = NowParam();
    std::optional<std::string> perSecond, margin;
    if (bound.on) {
        char rate[64];
        std::snprintf(rate, sizeof rate, "%.17g", bound.perSecond);
        perSecond = rate;
        margin = std::to_string(bound.margin);
    }
    return WithConnection("cannot keep the score", [&](PGconn* c, bool& broken) {
        {
            Result r(Run(c, "report", {tokenHash, b, std::to_string(score), now, perSecond, margin}, broken));
            if (!r.Ok()) return Outcome::Fail(Status::Unavailable, "cannot keep the score: " + ErrorOf(c));
            if (r.Rows() == 1) {
                best = r.Int(0, 0);
                return Outcome::Ok();
            }
        }
        // Nothing written: an unknown token, or a report over the bound.
        Result r(Run(c, "claim", {tokenHash, b, now}, broken));
        if (!r.Ok()) return Outcome::Fail(Status::Unavailable, "cannot read the score back: " + ErrorOf(c));
        if (r.Rows() == 0) return Outcome::Fail(Status::Unauthorized, "unknown token");
        if (!bound.on) return Outcome::Fail(Status::Unavailable, "the score was not kept");
        const bool first = r.Null(0, 1);
        const std::int64_t base = first ? 0 : r.Int(0, 1);
        const std::int64_t elapsed = r.Int(0, 4) - (first ? r.Int(0, 3) : r.Int(0, 2));
        return Outcome::Fail(Status::Conflict,
                             BoundMessage(score, bound.Ceiling(base, elapsed), base, elapsed, first));
    });
}

void PostgresScoreStore::SetReportBound(const ReportBound& bound) {
    std::lock_guard<std::mutex> lock(_mutex);
    _bound = bound;
}

ReportBound PostgresScoreStore::Bound() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _bound;
}

void PostgresScoreStore::SetClock(std::function<std::int64_t()> nowMillis) {
    std::lock_guard<std::mutex> lock(_mutex);
    _clock = std::move(nowMillis);
}

std::optional<std::string> PostgresScoreStore::NowParam() {
    std::function<std::int64_t()> clock;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        clock = _clock;
    }
    if (!clock) return std::nullopt;
    return std::to_string(clock());
}

Outcome PostgresScoreStore::Window(std::string_view token, std::int64_t board, int count, bool ownOnly,
                                   std::vector<Entry>& out) {
    if (token.empty()) return Outcome::Fail(Status::Unauthorized, "no token");
    return WithConnection("cannot read the board", [&](PGconn* c, bool& broken) {
        out.clear();
        std::int64_t player = 0;
        if (Outcome o = PlayerOf(c, token, player, broken); !o) return o;
        Result r(Run(c, "window",
                     {std::to_string(board), std::to_string(player), std::to_string(ownOnly ? 0 : count)},
                     broken));
        if (!r.Ok()) return Outcome::Fail(Status::Unavailable, "cannot read the board: " + ErrorOf(c));
        for (int i = 0; i < r.Rows(); ++i) {
            Entry e;
            e.rank = r.Int(i, 0);
            e.playerId = r.Int(i, 1);
            e.name = r.Text(i, 2);
            e.value = r.Int(i, 3);
            e.text = FormatScore(e.value);
            out.push_back(std::move(e));
        }
        return Outcome::Ok();
    });
}

Outcome PostgresScoreStore::LoadOwn(std::string_view token, std::int64_t board, Entry& out) {
    std::vector<Entry> one;
    if (Outcome o = Window(token, board, 0, true, one); !o) return o;
    if (one.empty()) return Outcome::Fail(Status::NotFound, "no score on this board yet");
    out = std::move(one.front());
    return Outcome::Ok();
}

Outcome PostgresScoreStore::Top(std::int64_t board, int count, std::vector<Entry>& out) {
    out.clear();
    if (Outcome o = CheckCount(count); !o) return o;
    return WithConnection("cannot read the board", [&](PGconn* c, bool& broken) {
        out.clear();
        Result r(Run(c, "top", {std::to_string(board), std::to_string(count)}, broken));
        if (!r.Ok()) return Outcome::Fail(Status::Unavailable, "cannot read the board: " + ErrorOf(c));
        for (int i = 0; i < r.Rows(); ++i) {
            Entry e;
            e.rank = i + 1;
            e.playerId = r.Int(i, 0);
            e.name = r.Text(i, 1);
            e.value = r.Int(i, 2);
            e.text = FormatScore(e.value);
            out.push_back(std::move(e));
        }
        return Outcome::Ok();
    });
}

Outcome PostgresScoreStore::Around(std::string_view token, std::int64_t board, int count,
                                   std::vector<Entry>& out) {
    out.clear();
    if (Outcome o = CheckCount(count); !o) return o;
    return Window(token, board, count, false, out);
}

Outcome PostgresScoreStore::CheckWritable() {
    return WithConnection("the database does not answer", [&](PGconn* c, bool& broken) {
        Result r(Run(c, "ping", {}, broken));
        if (!r.Ok()) return Outcome::Fail(Status::Unavailable, "the database does not answer: " + ErrorOf(c));
        return Outcome::Ok();
    });
}

std::int64_t PostgresScoreStore::PlayerCount() {
    std::int64_t n = -1;
    WithConnection("cannot count", [&](PGconn* c, bool& broken) {
        Result r(PQexec(c, "SELECT count(*) FROM players"));
        if (PQstatus(c) != CONNECTION_OK) broken = true;
        if (r.Ok() && r.Rows() == 1) n = r.Int(0, 0);
        return Outcome::Ok();
    });
    return n;
}

std::int64_t PostgresScoreStore::ScoreCount() {
    std::int64_t n = -1;
    WithConnection("cannot count", [&](PGconn* c, bool& broken) {
        Result r(PQexec(c, "SELECT count(*) FROM scores"));
        if (PQstatus(c) != CONNECTION_OK) broken = true;
        if (r.Ok() && r.Rows() == 1) n = r.Int(0, 0);
        return Outcome::Ok();
    });
    return n;
}

int PostgresScoreStore::InUse() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _busy;
}

}  // namespace Scores
