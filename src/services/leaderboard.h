#pragma once
// The hearts leaderboard: a static wrapper of the game-services client (sign in, report a score,
// load the player's own score, show the leaderboard screen), the board's configuration, the view
// that keeps the hearts and the board in step while signed in, and the entrance the hearts
// banner uses (it asks for a player name on the first sign-in).
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "persistence/money.h"
#include "platform/event.h"
#include "platform/game_services.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"

namespace Leaderboard {

class LeaderboardUtility {
  public:
    static inline Platform::Event<> OnSignedIn;
    // Raised with OnSignedIn, for a task that waits for the sign-in without polling it.
    static inline Platform::Signal SignedInRaised;
    // A report went through (the board changed for this player): an open board refreshes.
    static inline Platform::Event<> OnScoreReported;
    // False at the start of every run.
    static bool SignedIn() { return _signedIn; }

    // Signs in; the callback gets the outcome first, then on success SignedIn is set and
    // OnSignedIn raised.
    static void Authenticate(std::function<void(bool)> callBackAuthenticate);
    static void ReportScore(std::int64_t score, const std::string& leaderboardId,
                            std::function<void(bool)> callBackReportScore);
    // The callback is called with the score on success only.
    static void LoadLocalScore(const std::string& leaderboardId,
                               std::function<void(const Platform::GameServices::Score&)> callBack);
    static void SetDefaultLeaderboard(const std::string& leaderboardId) {
        _defaultLeaderboardId = leaderboardId;
    }
    static const std::string& DefaultLeaderboard() { return _defaultLeaderboardId; }
    // Opens the game's leaderboard screen on the default leaderboard (every leaderboard when
    // none is set).
    static void ShowLeaderboard();

    // The game's leaderboard screen, installed by the scene that holds it; empty id: all boards.
    static void SetLeaderboardScreen(std::function<void(const std::string& leaderboardId)> screen) {
        _screen = std::move(screen);
    }
    // A new run: not signed in, no default board, no listeners.
    static void Reset();

  private:
    static void AndroidAuthenticate(std::function<void(bool)> callBack);

    static inline bool _signedIn = false;
    static inline std::string _defaultLeaderboardId;
    static inline std::function<void(const std::string&)> _screen;
};

class LeaderboardConfig : public Platform::DataAsset {
  public:
    std::string androidLeaderboardId;
    std::string iosLeaderboardId;  // not read on this platform
    const std::string& LeaderboardId() const { return androidLeaderboardId; }
};

// Keeps the hearts and the leaderboard in step while signed in: at each sign-in the hearts are
// raised to the board's value when that is higher (the board doubles as a backup), and every
// 15 seconds the hearts are reported when they moved by more than 10 since the last report that
// went through. The first pass after sign-in always reports, so a player whose hearts never move
// far still appears on the board.
class AutoSyncScore : public Platform::Component {
    TM_COMPONENT(AutoSyncScore)
  public:
    static constexpr double kMinChange = 10;
    static constexpr float kInterval = 15;

    Platform::Ref<DataManager::MoneyStoreObject> heartData;
    Platform::Ref<LeaderboardConfig> leaderboardConfig;

    void OnEnable() override;
    void OnDisable() override;
    void CheckAndSync();
    // The hearts value of the last report that went through; none before the first.
    std::optional<double> LastReported() const { return _lastReported; }

  private:
    Platform::Task IeUpdate();
    Platform::Subscription _signedIn;
    std::optional<double> _lastReported;
};

// What the hearts banner does when pressed: sets the default board, then shows it at once when
// signed in, or signs in and shows it when that succeeds. Before the very first sign-in the
// player is asked for a name (the system's user name offered).
class LeaderboardEntrance : public Platform::DataAsset {
  public:
    Platform::Ref<LeaderboardConfig> leaderboardConfig;
    // Asks the player for a name, offering `suggested`; calls back with the chosen one (or not
    // at all when the player declines).
    std::function<void(const std::string& suggested, std::function<void(const std::string&)> chosen)>
        askPlayerName;
    // The sign-in failed (no server, no network): tell the player.
    std::function<void()> onSignInFailed;

    void Open();

  private:
    void SignInAndShow();
    bool _signingIn = false;
};

// Opens the leaderboard through the entrance once, a moment after the game starts (the
// --show-leaderboard switch: pictures and tests).
class LeaderboardShowOnStart : public Platform::Component {
    TM_COMPONENT(LeaderboardShowOnStart)
  public:
    float delaySeconds = 0.5f;
    void Start() override { StartCoroutine(IeOpen()); }

  private:
    Platform::Task IeOpen();
};

// The name of the entrance asset the content makes ("LeaderboardEntrance"): the hearts banner
// finds it and calls Open.
inline constexpr const char* kLeaderboardEntrance = "LeaderboardEntrance";
// The hearts banner's press, in one call: opens the leaderboard through the entrance asset.
void OpenLeaderboard();

}  // namespace Leaderboard
