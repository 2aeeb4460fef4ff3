/*
 * Keeps players and their best scores in one SQLite file, through a single connection and a set of
 * statements prepared once in Open. The public calls take _mutex and then use the private helpers,
 * which expect it to be held and do not lock again. A token is turned into a player id first, and
 * the board is then read or written by that id. Places are counted from 0 inside and become ranks
 * from 1 only in Page. The mutex orders the threads of this store; against other processes on the
 * file only SQLite's own locks and transactions help.
 */
#include "scores/sqlite_score_store.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <iterator>
#include <stdexcept>
#include <string>

namespace Scores {

namespace {

// Version 1 of the file. Its statements keep IF NOT EXISTS: files written before the version
// table came are version 1 already and only get the table.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players(
    id INTEGER PRIMARY KEY,
    device_hash TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    token_hash TEXT NOT NULL UNIQUE,
    created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS scores(
    board INTEGER NOT NULL,
    player INTEGER NOT NULL REFERENCES players(id),
    score INTEGER NOT NULL,
    updated INTEGER NOT NULL,
    PRIMARY KEY(board, player));
CREATE INDEX IF NOT EXISTS scores_order ON scores(board, score DESC, updated, player);
CREATE TABLE IF NOT EXISTS write_check(
    id INTEGER PRIMARY KEY CHECK(id = 1),
    checked INTEGER NOT NULL);
)sql";

// Version 2: what the bound on reports needs of a player's last report on a board, its highest
// score taken and when (the store's clock). Scores kept before it count as reported when reached.
constexpr const char* kSchema2 = R"sql(
ALTER TABLE scores ADD COLUMN claimed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE scores ADD COLUMN claimed_at INTEGER NOT NULL DEFAULT 0;
UPDATE scores SET claimed = score, claimed_at = updated;
)sql";

// Entry v takes a file from version v to v + 1, so a new step goes at the end and the order of the
// old ones must stay. The version number follows from the length of the list.
constexpr const char* kSteps[] = {kSchema, kSchema2};
constexpr int kSchemaVersion = static_cast<int>(std::size(kSteps));

// Creates or brings the schema up to date in one transaction, so a second process opening the
// file at the same moment finds it either untouched or done.
bool Migrate(sqlite3* db, std::string& error) {
    auto exec = [&](const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return false;
    };
    // IMMEDIATE takes the write lock before the version is read; with a plain BEGIN two processes
    // could both read the old version and both try to upgrade.
    if (!exec("BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL);"))
        return false;
    int version = 0;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT coalesce(max(version), 0) FROM schema_version", -1, &q, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW)
        version = sqlite3_column_int(q, 0);
    sqlite3_finalize(q);
    bool ok = true;
    if (version > kSchemaVersion) {
        error = "the schema is version " + std::to_string(version) + ", newer than this server knows (" +
                std::to_string(kSchemaVersion) + ")";
        ok = false;
    } else if (version < kSchemaVersion) {
        // A new file starts at 0 and runs both steps; a file at version 1 runs only kSteps[1]. The
        // first failure stops the loop with its message in `error`.
        for (int v = version; ok && v < kSchemaVersion; ++v) ok = exec(kSteps[v]);
        ok = ok && exec("DELETE FROM schema_version; INSERT INTO schema_version(version) VALUES(" +
                        std::to_string(kSchemaVersion) + ");");
    }
    if (ok) return exec("COMMIT;");
    // A ROLLBACK that fails would write its own message over the one that tells what went wrong.
    std::string kept = error;
    exec("ROLLBACK;");
    error = kept;
    return false;
}

// The write-ahead log is folded back into the file every this many pages (SQLite's own default
// is a thousand) and cut back to the size below when it starts over, so it stays small beside
// a small board instead of growing for as long as the server runs.
constexpr int kCheckpointPages = 128;
constexpr int kWalKeepBytes = 512 * 1024;

// The order of a board: higher score first, then who reached it first, then the older player.
constexpr const char* kOrder = " ORDER BY s.score DESC, s.updated ASC, s.player ASC ";

// Wall-clock time, because the values are stored in the file and compared after a restart, which a
// steady clock does not allow.
std::int64_t SystemMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Resets a statement whatever way the scope is left.
struct Use {
    // The statements are shared by all calls, so each use must hand its statement back reset. Two
    // Use objects on the same statement must not overlap: the inner one would reset the outer
    // one's rows.
    explicit Use(sqlite3_stmt* s) : stmt(s) {}
    ~Use() {
        // A query left at a row would also keep its read transaction open, and the log could not
        // be fully folded back meanwhile.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    void Text(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; callers pass temporaries such as
        // Sha256Hex(token) that are gone before the step.
        sqlite3_bind_text(stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void Int(int i, std::int64_t v) { sqlite3_bind_int64(stmt, i, v); }
    int Step() { return sqlite3_step(stmt); }
    std::int64_t ColInt(int i) { return sqlite3_column_int64(stmt, i); }
    std::string ColText(int i) {
        // The text is fetched before its size, as the size then refers to the UTF-8 form just
        // made. A NULL column becomes an empty string.
        const auto* t = sqlite3_column_text(stmt, i);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))
                 : std::string();
    }
    sqlite3_stmt* stmt;
};

}  // namespace

// Every slot starts null and finalizing null does nothing, so a Prepare that stopped halfway is
// cleaned up by the same destructor. A statement added here must join the destructor's list too,
// or it outlives the store's close.
struct SqliteScoreStore::Statements {
    sqlite3_stmt* upsertPlayer = nullptr;
    sqlite3_stmt* playerByDevice = nullptr;
    sqlite3_stmt* playerByToken = nullptr;
    sqlite3_stmt* report = nullptr;
    sqlite3_stmt* scoreOf = nullptr;
    sqlite3_stmt* position = nullptr;
    sqlite3_stmt* page = nullptr;
    sqlite3_stmt* countPlayers = nullptr;
    sqlite3_stmt* countScores = nullptr;
    sqlite3_stmt* writeCheck = nullptr;
    sqlite3_stmt* lastClaim = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    ~Statements() {
        for (sqlite3_stmt* s : {upsertPlayer, playerByDevice, playerByToken, report, scoreOf, position, page,
                                countPlayers, countScores, writeCheck, lastClaim, begin, commit, rollback})
            sqlite3_finalize(s);
    }
};

// Gives two lowercase digits per byte, 64 for SHA-256. The digests are the lookup keys in the
// players table, so another form or digest would no longer match the stored rows.
std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("no SHA-256");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

// The order matters: the connection settings come first, then the schema, then the statements that
// name its tables and columns, and last a trial write that needs one of those statements. Each
// early return destroys the store, which closes the connection.
std::unique_ptr<SqliteScoreStore> SqliteScoreStore::Open(const std::string& file, std::string& error) {
    std::unique_ptr<SqliteScoreStore> store(new SqliteScoreStore());
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(file.c_str(), &store->_db, flags, nullptr) != SQLITE_OK) {
        // SQLite hands back a connection even when opening fails, so the reason can be read from
        // it; it is null only when there was no memory for one.
        error = "cannot open " + file + ": " + (store->_db ? sqlite3_errmsg(store->_db) : "out of memory");
        return nullptr;
    }
    // Other processes may hold the file for a moment (another profile, a second server).
    sqlite3_busy_timeout(store->_db, 5000);
    char* message = nullptr;
    // Foreign keys, the sync level and the log's size limit belong to the connection, not to the
    // file, so they are set at every open. With synchronous=FULL a commit in WAL mode is synced to
    // disk before it returns.
    const std::string setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
        "PRAGMA journal_size_limit=" +
        std::to_string(kWalKeepBytes) + ";";
    if (sqlite3_exec(store->_db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = "cannot set up " + file + ": " + (message ? message : "unknown error");
        sqlite3_free(message);
        return nullptr;
    }
    // SQLite opens a file it may not write read-only without a word; a server that cannot keep
    // a report should not start at all.
    if (sqlite3_db_readonly(store->_db, "main") == 1) {
        error = file + " is read-only";
        return nullptr;
    }
    if (!Migrate(store->_db, error)) {
        error = "cannot set up " + file + ": " + error;
        return nullptr;
    }
    sqlite3_wal_autocheckpoint(store->_db, kCheckpointPages);
    if (!store->Prepare(error)) {
        error = "cannot prepare the statements for " + file + ": " + error;
        return nullptr;
    }
    if (Outcome o = store->CheckWritable(); !o) {
        error = "cannot write to " + file + ": " + o.message;
        return nullptr;
    }
    return store;
}

SqliteScoreStore::~SqliteScoreStore() {
    // The statements go before the connection: sqlite3_close_v2 would otherwise leave it lingering
    // until the last one is finalized.
    _st.reset();
    if (_db) sqlite3_close_v2(_db);
}

// Fills each slot of Statements from one table of SQL. The numbers ?1, ?2 and so on are the
// indexes callers bind by, and columns are read by their place in the SELECT, so a change to
// either must be matched at the call. The player upsert leaves `created` out of its update, which
// keeps the first sign-in's time for the bound on reports.
bool SqliteScoreStore::Prepare(std::string& error) {
    _st = std::make_unique<Statements>();
    const std::string rowColumns =
        "SELECT s.player, p.name, s.score FROM scores s JOIN players p ON p.id = s.player WHERE s.board = ?1";
    const std::pair<sqlite3_stmt**, std::string> all[] = {
        {&_st->upsertPlayer,
         "INSERT INTO players(device_hash, name, token_hash, created) VALUES(?1, ?2, ?3, ?4) "
         "ON CONFLICT(device_hash) DO UPDATE SET name = excluded.name, token_hash = excluded.token_hash"},
        {&_st->playerByDevice, "SELECT id, name FROM players WHERE device_hash = ?1"},
        {&_st->playerByToken, "SELECT id FROM players WHERE token_hash = ?1"},
        // Every report taken moves the claim on; the best and the instant it was reached only
        // move for a higher score.
        {&_st->report,
         "INSERT INTO scores(board, player, score, updated, claimed, claimed_at) "
         "VALUES(?1, ?2, ?3, ?4, ?3, ?4) "
         "ON CONFLICT(board, player) DO UPDATE SET "
         "updated = CASE WHEN excluded.score > scores.score THEN excluded.updated ELSE scores.updated END, "
         "score = max(scores.score, excluded.score), claimed = max(scores.claimed, excluded.claimed), "
         "claimed_at = excluded.claimed_at"},
        // The last claim on the board, or nothing but the player's first sign-in.
        {&_st->lastClaim,
         "SELECT p.created, s.claimed, s.claimed_at FROM players p "
         "LEFT JOIN scores s ON s.board = ?1 AND s.player = p.id WHERE p.id = ?2"},
        {&_st->begin, "BEGIN IMMEDIATE"},
        {&_st->commit, "COMMIT"},
        {&_st->rollback, "ROLLBACK"},
        {&_st->scoreOf,
         "SELECT s.score, s.updated, p.name FROM scores s JOIN players p ON p.id = s.player "
         "WHERE s.board = ?1 AND s.player = ?2"},
        {&_st->position,
         "SELECT COUNT(*) FROM scores WHERE board = ?1 AND (score > ?2 OR (score = ?2 AND "
         "(updated < ?3 OR (updated = ?3 AND player < ?4))))"},
        {&_st->page, rowColumns + kOrder + "LIMIT ?2 OFFSET ?3"},
        {&_st->countPlayers, "SELECT COUNT(*) FROM players"},
        {&_st->countScores, "SELECT COUNT(*) FROM scores"},
        {&_st->writeCheck,
         "INSERT INTO write_check(id, checked) VALUES(1, ?1) "
         "ON CONFLICT(id) DO UPDATE SET checked = excluded.checked"},
    };
    for (const auto& [slot, sql] : all) {
        // PERSISTENT tells SQLite that the statement will be kept for long and reused.
        if (sqlite3_prepare_v3(_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(_db);
            return false;
        }
    }
    return true;
}

// Reads the connection's latest error, so it must be called before anything else runs on the
// connection and with _mutex held.
Outcome SqliteScoreStore::Failed(const char* what) {
    return Outcome::Fail(Status::Unavailable, std::string(what) + ": " + sqlite3_errmsg(_db));
}

// Needs _mutex held. The token is looked up by its digest, and a missing row is Unauthorized while
// a failed read is Unavailable, so a disk error is not taken for a bad token. On either refusal
// `player` is 0.
Outcome SqliteScoreStore::PlayerOf(std::string_view token, std::int64_t& player) {
    player = 0;
    if (token.empty()) return Outcome::Fail(Status::Unauthorized, "no token");
    Use q(_st->playerByToken);
    q.Text(1, Sha256Hex(token));
    const int rc = q.Step();
    if (rc == SQLITE_ROW) {
        player = q.ColInt(0);
        return Outcome::Ok();
    }
    if (rc == SQLITE_DONE) return Outcome::Fail(Status::Unauthorized, "unknown token");
    return Failed("cannot read the players");
}

Outcome SqliteScoreStore::CheckWritable() {
    // One row rewritten: a real write that goes to disk, as a report would, and no more.
    std::lock_guard<std::mutex> lock(_mutex);
    Use q(_st->writeCheck);
    q.Int(1, Now());
    // While another process holds the write lock this waits up to the 5000 ms set in Open, with
    // _mutex held, so the store's other calls wait as well.
    if (q.Step() != SQLITE_DONE) return Failed("cannot write");
    return Outcome::Ok();
}

Outcome SqliteScoreStore::Identify(std::string_view token, std::int64_t& playerId) {
    std::lock_guard<std::mutex> lock(_mutex);
    return PlayerOf(token, playerId);
}

// The checks, the device digest and the new token are done before the lock, so a refused name
// costs the other threads nothing. `out` is filled only once the player has been read back.
Outcome SqliteScoreStore::SignIn(std::string_view name, std::string_view deviceId, Session& out) {
    std::string cleaned;
    if (Outcome o = CheckName(name, cleaned); !o) return o;
    if (Outcome o = CheckDeviceId(deviceId); !o) return o;
    // The file keeps only digests of the device id and of the token: a copy of it signs nobody
    // in. So a sign-in hands out a fresh token, and the one before it stops working.
    const std::string device = Sha256Hex(deviceId);
    const std::string token = NewToken();
    std::lock_guard<std::mutex> lock(_mutex);
    {
        Use q(_st->upsertPlayer);
        q.Text(1, device);
        q.Text(2, cleaned);
        q.Text(3, Sha256Hex(token));
        q.Int(4, Now());
        if (q.Step() != SQLITE_DONE) return Failed("cannot sign in");
    }
    // The id is looked up by device because sqlite3_last_insert_rowid does not move when the
    // upsert updates an existing player.
    Use q(_st->playerByDevice);
    q.Text(1, device);
    if (q.Step() != SQLITE_ROW) return Failed("cannot read the player back");
    out.playerId = q.ColInt(0);
    out.name = q.ColText(1);
    out.token = token;
    return Outcome::Ok();
}

// Without a bound the single upsert in Keep is atomic by itself. With one, the last claim is read
// and the new one written under the same write lock.
Outcome SqliteScoreStore::Report(std::string_view token, std::int64_t board, std::int64_t score,
                                 std::int64_t& best) {
    if (Outcome o = CheckScore(score); !o) return o;
    std::lock_guard<std::mutex> lock(_mutex);
    std::int64_t player = 0;
    if (Outcome o = PlayerOf(token, player); !o) return o;
    // One instant serves both the check and the row, so the next interval starts exactly where
    // this one was measured to end.
    const std::int64_t now = Now();
    if (!_bound.on) return Keep(board, player, score, now, best);
    // The check and the write in one transaction: another process on the file (a second server)
    // cannot slip a report in between.
    if (Use q(_st->begin); q.Step() != SQLITE_DONE) return Failed("cannot begin the report");
    Outcome o = WithinBound(board, player, score, now);
    if (o) o = Keep(board, player, score, now, best);
    // A refusal and a failed write both roll back. If the rollback itself fails, `o` still carries
    // the first reason, which is the one worth returning.
    Use end(o ? _st->commit : _st->rollback);
    if (end.Step() != SQLITE_DONE && o) return Failed("cannot keep the score");
    return o;
}

// With perSecond 2, margin 50 and a last claim of 1000 taken 30 s ago, the ceiling is 1110: a
// report of 1110 passes and 1111 is a Conflict. A negative `now - since` is left to Ceiling, which
// counts it as 0.
Outcome SqliteScoreStore::WithinBound(std::int64_t board, std::int64_t player, std::int64_t score,
                                      std::int64_t now) {
    Use q(_st->lastClaim);
    q.Int(1, board);
    q.Int(2, player);
    if (q.Step() != SQLITE_ROW) return Failed("cannot read the last report");
    // The LEFT JOIN gives a row even without a score, with NULL in the claim's columns. The type
    // has to be asked, since ColInt turns NULL into 0 and a claim of 0 is a valid one.
    const bool first = sqlite3_column_type(q.stmt, 1) == SQLITE_NULL;
    const std::int64_t base = first ? 0 : q.ColInt(1);
    const std::int64_t since = first ? q.ColInt(0) : q.ColInt(2);
    const std::int64_t ceiling = _bound.Ceiling(base, now - since);
    if (score <= ceiling) return Outcome::Ok();
    return Outcome::Fail(Status::Conflict, BoundMessage(score, ceiling, base, now - since, first));
}

// A report of 300 over a best of 500 leaves the score and its `updated` alone, so the place among
// equals is kept, but it moves `claimed_at` to now. The claim stays at 500, and `best` comes back
// as 500.
Outcome SqliteScoreStore::Keep(std::int64_t board, std::int64_t player, std::int64_t score, std::int64_t now,
                               std::int64_t& best) {
    {
        Use q(_st->report);
        q.Int(1, board);
        q.Int(2, player);
        q.Int(3, score);
        q.Int(4, now);
        if (q.Step() != SQLITE_DONE) return Failed("cannot keep the score");
    }
    // Read back because the upsert may have kept the older, higher score.
    Use q(_st->scoreOf);
    q.Int(1, board);
    q.Int(2, player);
    if (q.Step() != SQLITE_ROW) return Failed("cannot read the score back");
    best = q.ColInt(0);
    return Outcome::Ok();
}

void SqliteScoreStore::SetReportBound(const ReportBound& bound) {
    // A report already running ends under the bound it began with; the new one holds from the
    // next.
    std::lock_guard<std::mutex> lock(_mutex);
    _bound = bound;
}

// An empty function brings back the system clock. The clock is called with _mutex held, so it must
// not call into the store, which would deadlock. Its values are compared with times already in the
// file and so must count from the same epoch.
void SqliteScoreStore::SetClock(std::function<std::int64_t()> nowMillis) {
    std::lock_guard<std::mutex> lock(_mutex);
    _clock = std::move(nowMillis);
}

std::int64_t SqliteScoreStore::Now() const {
    return _clock ? _clock() : SystemMillis();
}

// Counts the scores ahead of the player's, which is the place from 0. With 900, 700 and a later
// 700 of the player's own, two are ahead and the position is 2. No score on the board is Ok with
// `found` false; callers decide what that means.
Outcome SqliteScoreStore::Position(std::int64_t board, std::int64_t player, std::int64_t& position,
                                   bool& found) {
    found = false;
    std::int64_t score = 0, updated = 0;
    {
        Use q(_st->scoreOf);
        q.Int(1, board);
        q.Int(2, player);
        const int rc = q.Step();
        if (rc == SQLITE_DONE) return Outcome::Ok();
        if (rc != SQLITE_ROW) return Failed("cannot read the score");
        score = q.ColInt(0);
        updated = q.ColInt(1);
    }
    // The three comparisons in this statement mirror kOrder and must change together with it, or
    // Page would show another player at this offset. They are strict at the last step, so the
    // player is not counted.
    Use q(_st->position);
    q.Int(1, board);
    q.Int(2, score);
    q.Int(3, updated);
    q.Int(4, player);
    if (q.Step() != SQLITE_ROW) return Failed("cannot count the places");
    position = q.ColInt(0);
    found = true;
    return Outcome::Ok();
}

// Appends to `out` without clearing it, and a read that fails midway leaves the rows fetched so
// far.
Outcome SqliteScoreStore::Page(std::int64_t board, std::int64_t offset, int count, std::vector<Entry>& out) {
    Use q(_st->page);
    q.Int(1, board);
    q.Int(2, count);
    q.Int(3, offset);
    // Rows come in board order without gaps, so ranks can be counted on from the offset: offset 2
    // makes the first row rank 3. Equal scores still get different ranks.
    std::int64_t rank = offset;
    for (int rc = q.Step(); rc != SQLITE_DONE; rc = q.Step()) {
        if (rc != SQLITE_ROW) return Failed("cannot read the board");
        Entry e;
        e.rank = ++rank;
        e.playerId = q.ColInt(0);
        e.name = q.ColText(1);
        e.value = q.ColInt(2);
        e.text = FormatScore(e.value);
        out.push_back(std::move(e));
    }
    return Outcome::Ok();
}

Outcome SqliteScoreStore::LoadOwn(std::string_view token, std::int64_t board, Entry& out) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::int64_t player = 0;
    if (Outcome o = PlayerOf(token, player); !o) return o;
    std::int64_t position = 0;
    bool found = false;
    if (Outcome o = Position(board, player, position, found); !o) return o;
    if (!found) return Outcome::Fail(Status::NotFound, "no score on this board yet");
    std::vector<Entry> one;
    // The position serves as an offset, so one row of the board's page gives the entry with its
    // rank, name and text.
    if (Outcome o = Page(board, position, 1, one); !o) return o;
    // Position and Page are separate reads with no transaction around them, so another process may
    // write in between and shift the places. Without this check the player could be given someone
    // else's entry.
    if (one.empty() || one.front().playerId != player) return Failed("the board changed while reading");
    out = std::move(one.front());
    return Outcome::Ok();
}

Outcome SqliteScoreStore::Top(std::int64_t board, int count, std::vector<Entry>& out) {
    // Cleared before the count is checked, so a refusal never leaves an earlier list behind.
    out.clear();
    if (Outcome o = CheckCount(count); !o) return o;
    std::lock_guard<std::mutex> lock(_mutex);
    return Page(board, 0, count, out);
}

Outcome SqliteScoreStore::Around(std::string_view token, std::int64_t board, int count,
                                 std::vector<Entry>& out) {
    out.clear();
    if (Outcome o = CheckCount(count); !o) return o;
    std::lock_guard<std::mutex> lock(_mutex);
    std::int64_t player = 0;
    if (Outcome o = PlayerOf(token, player); !o) return o;
    std::int64_t position = 0;
    bool found = false;
    if (Outcome o = Position(board, player, position, found); !o) return o;
    if (!found) return Outcome::Ok();
    // With count 2 and position 5 the page starts at 3 and takes 2 + 1 + 2 = 5 rows, ranks 4 to 8.
    // At position 1 it starts at 0 and takes 1 + 1 + 2 = 4, ranks 1 to 4. The difference is never
    // above count, so the cast to int below cannot lose anything.
    const std::int64_t first = position > count ? position - count : 0;
    return Page(board, first, static_cast<int>(position - first) + 1 + count, out);
}

// A failed read gives -1, which keeps it apart from an empty table's 0.
std::int64_t SqliteScoreStore::PlayerCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    Use q(_st->countPlayers);
    return q.Step() == SQLITE_ROW ? q.ColInt(0) : -1;
}

// Counts one for each player on each board, so a player with scores on three boards adds three. A
// failed read is -1 here too.
std::int64_t SqliteScoreStore::ScoreCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    Use q(_st->countScores);
    return q.Step() == SQLITE_ROW ? q.ColInt(0) : -1;
}

}  // namespace Scores
