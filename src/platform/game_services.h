#pragma once
// The game-services client: the local player signs in under a name, reports scores to
// leaderboards and reads them back (the player's own score, the best places and the places
// around the player). The leaderboard screen itself is the game's own; the client gives it the
// rows.
//
// Calls are made on the main thread and never block it. Every callback is called exactly once,
// on the main thread during a later frame (through the main-thread queue), never inside the
// call; a failure (no answer in time, a refusal, nobody signed in) is a callback with false or
// nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform::GameServices {

// A score as the client formats it.
struct Score {
    std::int64_t value = 0;
    std::string formattedValue;
    std::int64_t rank = 0;  // 1 = best
};

struct LeaderboardRow {
    std::int64_t rank = 0;
    std::string playerName;
    std::int64_t value = 0;
    std::string formattedValue;
    bool localPlayer = false;
};

// The rows of a leaderboard screen: the best places, and the places around the local player
// (empty when the player has no score there yet).
struct LeaderboardPage {
    std::vector<LeaderboardRow> top;
    std::vector<LeaderboardRow> aroundPlayer;
};

class IGameServicesClient {
  public:
    virtual ~IGameServicesClient() = default;
    // Extra lines about every request and answer in the log.
    virtual void SetDebugLogging(bool on) = 0;
    virtual bool DebugLogging() const = 0;
    // The name the local player signs in with; empty until one was chosen. Kept by the client
    // from run to run.
    virtual std::string PlayerName() const = 0;
    virtual void SetPlayerName(const std::string& name) = 0;
    virtual void Authenticate(std::function<void(bool)> done) = 0;
    virtual bool Authenticated() const = 0;
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> done) = 0;
    virtual void LoadLocalScore(const std::string& leaderboardId,
                                std::function<void(std::optional<Score>)> done) = 0;
    virtual void LoadLeaderboard(const std::string& leaderboardId, int topCount, int aroundCount,
                                 std::function<void(std::optional<LeaderboardPage>)> done) = 0;
};

// The client the game uses, installed by the game. Until one is set, Get logs a warning once and
// answers with a client whose every call fails.
class GameServices {
  public:
    static IGameServicesClient& Get();
    static std::shared_ptr<IGameServicesClient> Shared();
    // Null uninstalls the client.
    static void Set(std::shared_ptr<IGameServicesClient> client);
    static bool Installed();
    // The name of the person logged in to this computer (the full name when the system knows
    // one), for the player name's default; may be empty.
    static std::string SystemUserName();
};

}  // namespace Platform::GameServices
