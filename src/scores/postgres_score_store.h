#pragma once
// The score store on a PostgreSQL server that any number of score servers share. Each process
// keeps a small pool of connections; every statement is prepared once per connection. "Keep the
// best" and sign-in are single statements, so two servers writing for one player at once can
// neither lose the higher score nor trip over each other. A connection that breaks is replaced
// and the call tried once more; after that the call answers Unavailable and the next one tries a
// fresh connection again, so the store comes back by itself when the database does.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scores/score_store.h"

typedef struct pg_conn PGconn;

namespace Scores {

class PostgresScoreStore final : public IScoreStore {
  public:
    // `conninfo` is any libpq connection string or URI. Connects `connections` times (at least
    // one), creates or brings the schema up to date, and answers null with `error` when it cannot.
    static std::unique_ptr<PostgresScoreStore> Open(const std::string& conninfo, int connections,
                                                    std::string& error);
    ~PostgresScoreStore() override;
    PostgresScoreStore(const PostgresScoreStore&) = delete;
    PostgresScoreStore& operator=(const PostgresScoreStore&) = delete;

    Outcome SignIn(std::string_view name, std::string_view deviceId, Session& out) override;
    Outcome Identify(std::string_view token, std::int64_t& playerId) override;
    Outcome Report(std::string_view token, std::int64_t board, std::int64_t score,
                   std::int64_t& best) override;
    Outcome LoadOwn(std::string_view token, std::int64_t board, Entry& out) override;
    Outcome Top(std::int64_t board, int count, std::vector<Entry>& out) override;
    Outcome Around(std::string_view token, std::int64_t board, int count, std::vector<Entry>& out) override;
    // Whether the database answers a write.
    Outcome CheckWritable() override;

    void SetReportBound(const ReportBound& bound) override;
    // Instants come from the database's clock, so every server agrees on them; a test may name
    // them instead (milliseconds since 1970).
    void SetClock(std::function<std::int64_t()> nowMillis);

    std::int64_t PlayerCount();
    std::int64_t ScoreCount();
    // Connections of the pool busy with a call right now.
    int InUse();
    std::pair<int, int> PoolUse() override { return {InUse(), _size}; }
    int PoolSize() const { return _size; }

  private:
    PostgresScoreStore() = default;
    class Lease;
    // Runs `body` on a pooled connection; when the connection turns out broken, once more on a
    // fresh one.
    template <typename Body>
    Outcome WithConnection(const char* what, Body&& body);
    PGconn* Connect(std::string& error);
    Outcome PlayerOf(PGconn* c, std::string_view token, std::int64_t& player, bool& broken);
    Outcome Window(std::string_view token, std::int64_t board, int count, bool ownOnly,
                   std::vector<Entry>& out);

    ReportBound Bound();
    // The instant a test named, or none: the database's own clock.
    std::optional<std::string> NowParam();

    std::string _conninfo;
    ReportBound _bound;
    std::function<std::int64_t()> _clock;
    int _size = 0;
    std::mutex _mutex;
    std::condition_variable _free;
    std::vector<PGconn*> _idle;
    int _busy = 0;
};

// The connection string with any password in it replaced by "***", for logs and errors.
std::string MaskConnectionString(const std::string& conninfo);
// Whether --db names a PostgreSQL database (a URI or a "host=... dbname=..." string) rather
// than an SQLite file.
bool IsPostgresUrl(const std::string& db);

}  // namespace Scores
