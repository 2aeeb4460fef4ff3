#pragma once
// The score store: players who signed in with a name and a device id, and each player's best
// score on any number of boards (a board is a 64-bit id). The store knows no game; the score
// server serves one over HTTP, and the game keeps one in-process when no server is given.
//
// Every operation answers with an Outcome: Ok, or what kind of refusal it is (the server maps
// it onto an HTTP status) and a short message for the player or the log.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Scores {

enum class Status {
    Ok,
    BadRequest,    // a value out of range, a name that is not text, a malformed request
    Unauthorized,  // no token, or one nobody was given
    Forbidden,     // a token used for another player
    NotFound,      // no such score
    Conflict,      // a report of more than could have been earned since the player's last one
    Unavailable,   // the store cannot be reached or answer (disk, network, timeout)
};

struct Outcome {
    Status status = Status::Ok;
    std::string message;

    static Outcome Ok() { return {}; }
    static Outcome Fail(Status s, std::string m) { return {s, std::move(m)}; }
    explicit operator bool() const { return status == Status::Ok; }
};

const char* StatusName(Status s);

// A signed-in player: who they are and the token that reports for them.
struct Session {
    std::int64_t playerId = 0;
    std::string name;
    std::string token;
};

// One player's score on a board: its place (1 = best), the value and the value as text.
struct Entry {
    std::int64_t rank = 0;
    std::int64_t playerId = 0;
    std::string name;
    std::int64_t value = 0;
    std::string text;
};

// The limits every store applies (and the server before it reaches one).
inline constexpr std::size_t kMaxNameCodePoints = 20;
inline constexpr std::size_t kMaxNameBytes = 80;
inline constexpr std::size_t kMaxDeviceIdBytes = 64;
// Scores above this are refused: every score up to it is exact as a double (the game's hearts)
// and as a number in any JSON reader.
inline constexpr std::int64_t kMaxScore = (std::int64_t{1} << 53) - 1;
inline constexpr int kMaxListCount = 100;

// How fast a score can honestly grow. A report is taken when its score is at most the highest one
// taken before on that board plus `perSecond` for every second since that report (or, for the
// first report, since the player's first sign-in) plus `margin`; the store's own clock counts,
// never the client's. A clock that went back counts as no time at all, and the report that
// found it so starts the count again from its own instant, so a step back costs one interval
// and never locks a player out.
struct ReportBound {
    bool on = false;
    double perSecond = 0;
    std::int64_t margin = 0;

    // The most a report may claim, `elapsedMillis` after the last one that claimed `base`.
    std::int64_t Ceiling(std::int64_t base, std::int64_t elapsedMillis) const;
};

// What a refused report is told (and the log line says): the score, the ceiling and what it was
// reckoned from.
std::string BoundMessage(std::int64_t score, std::int64_t ceiling, std::int64_t base,
                         std::int64_t elapsedMillis, bool firstReport);

// The name as it is kept (spaces around it trimmed), or an error: empty, too long, not UTF-8,
// or holding control characters.
Outcome CheckName(std::string_view name, std::string& cleaned);
// Device ids are 1..64 characters of letters, digits, '-' and '_'.
Outcome CheckDeviceId(std::string_view device);
Outcome CheckScore(std::int64_t score);
Outcome CheckCount(int count);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF); `codePoints` receives how many characters they hold.
bool IsUtf8(std::string_view text, std::size_t& codePoints);
// 32 bytes from the system's random source as 64 hexadecimal digits.
std::string NewToken();
// The value with thousands grouped: 1234567 → "1,234,567".
std::string FormatScore(std::int64_t value);

class IScoreStore {
  public:
    virtual ~IScoreStore() = default;
    // The same device id always comes back as the same player (with their token); a new name
    // replaces the old one.
    virtual Outcome SignIn(std::string_view name, std::string_view deviceId, Session& out) = 0;
    // The player a token belongs to.
    virtual Outcome Identify(std::string_view token, std::int64_t& playerId) = 0;
    // Keeps the better of the stored and the reported score; `best` receives the kept one.
    virtual Outcome Report(std::string_view token, std::int64_t board, std::int64_t score,
                           std::int64_t& best) = 0;
    // The token's player's own score on the board; NotFound when they have none yet.
    virtual Outcome LoadOwn(std::string_view token, std::int64_t board, Entry& out) = 0;
    // The best `count` scores of the board, best first.
    virtual Outcome Top(std::int64_t board, int count, std::vector<Entry>& out) = 0;
    // Up to `count` places on either side of the token's player and the player between them;
    // empty when the player has no score on the board.
    virtual Outcome Around(std::string_view token, std::int64_t board, int count,
                           std::vector<Entry>& out) = 0;
    // Whether a write would land now (disk full, read-only file, I/O errors all say no). Cheap
    // enough to ask once a second; a store that writes nowhere of its own has nothing to check.
    virtual Outcome CheckWritable() { return Outcome::Ok(); }
    // For a store that pools connections to a database: how many are busy with a call, of how
    // many. A store without a pool answers 0 of 0.
    virtual std::pair<int, int> PoolUse() { return {0, 0}; }
    // Turns on (or off) the bound on reports; a refused report is a Conflict and changes nothing.
    // Off unless set: the game's own embedded board has no use for it.
    virtual void SetReportBound(const ReportBound&) {}
};

}  // namespace Scores
