#pragma once
// The score store on one SQLite file, in write-ahead mode so readers never wait for a writer and
// several processes (the server, or every profile of the game on one machine) can share it. Every
// statement is prepared once with bound parameters; one connection serves all threads, one call
// at a time. A report is acknowledged only once it is on disk (synchronous FULL).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "scores/score_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Scores {

class SqliteScoreStore final : public IScoreStore {
  public:
    // Opens (creating when missing) the file; null with `error` set when it cannot.
    static std::unique_ptr<SqliteScoreStore> Open(const std::string& file, std::string& error);
    ~SqliteScoreStore() override;
    SqliteScoreStore(const SqliteScoreStore&) = delete;
    SqliteScoreStore& operator=(const SqliteScoreStore&) = delete;

    Outcome SignIn(std::string_view name, std::string_view deviceId, Session& out) override;
    Outcome Identify(std::string_view token, std::int64_t& playerId) override;
    Outcome Report(std::string_view token, std::int64_t board, std::int64_t score,
                   std::int64_t& best) override;
    Outcome LoadOwn(std::string_view token, std::int64_t board, Entry& out) override;
    Outcome Top(std::int64_t board, int count, std::vector<Entry>& out) override;
    Outcome Around(std::string_view token, std::int64_t board, int count, std::vector<Entry>& out) override;
    // Rewrites one row of its own; what /health asks once a second.
    Outcome CheckWritable() override;
    void SetReportBound(const ReportBound& bound) override;
    // The clock the store keeps its instants by (milliseconds since 1970), for tests that move
    // it; the system's wall clock unless set.
    void SetClock(std::function<std::int64_t()> nowMillis);

    // How many players and scores the file holds (tests and the server's start line).
    std::int64_t PlayerCount();
    std::int64_t ScoreCount();

  private:
    SqliteScoreStore() = default;
    struct Statements;
    bool Prepare(std::string& error);
    Outcome Failed(const char* what);
    // The player a token belongs to (0 when none).
    Outcome PlayerOf(std::string_view token, std::int64_t& player);
    Outcome Position(std::int64_t board, std::int64_t player, std::int64_t& position, bool& found);
    Outcome Page(std::int64_t board, std::int64_t offset, int count, std::vector<Entry>& out);
    // Whether the report is within the bound; a Conflict saying by how much when it is not.
    Outcome WithinBound(std::int64_t board, std::int64_t player, std::int64_t score, std::int64_t now);
    Outcome Keep(std::int64_t board, std::int64_t player, std::int64_t score, std::int64_t now,
                 std::int64_t& best);
    std::int64_t Now() const;

    std::mutex _mutex;
    sqlite3* _db = nullptr;
    std::unique_ptr<Statements> _st;
    ReportBound _bound;
    std::function<std::int64_t()> _clock;
};

// Lower-case hex SHA-256 of the text: what the store keeps of device ids and tokens.
std::string Sha256Hex(std::string_view text);

}  // namespace Scores
