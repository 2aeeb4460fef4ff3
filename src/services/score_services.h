#pragma once
// The game-services client on a score store: a score server over HTTP (--scores-url) or, by
// default, the store itself on a SQLite file beside the player's data folder, shared by every
// profile on the machine so a fresh machine has a board without any server.
//
// Every request runs on a worker thread of the client, one after another; the answer is handed
// to the main thread through the main-thread queue, as the ad client's notices are. The
// player's name and a random device id are kept in "GameServices.json" in the data folder.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/game_services.h"
#include "scores/score_store.h"

namespace Services {

namespace GS = Platform::GameServices;

class ScoreStoreGameServices final : public GS::IGameServicesClient {
  public:
    // Makes the store on the worker thread at its first request; null (with error) when it
    // cannot, and every request then fails.
    using StoreFactory = std::function<std::unique_ptr<Scores::IScoreStore>(std::string& error)>;

    // `identityFile`: where the name and device id are kept (empty: nowhere, for tests).
    ScoreStoreGameServices(StoreFactory factory, std::string identityFile, std::string description);
    ~ScoreStoreGameServices() override;
    ScoreStoreGameServices(const ScoreStoreGameServices&) = delete;
    ScoreStoreGameServices& operator=(const ScoreStoreGameServices&) = delete;

    // A client on the score server at `url`.
    static std::shared_ptr<ScoreStoreGameServices> ForServer(const std::string& url,
                                                             std::string identityFile);
    // A client on the SQLite file (created when missing).
    static std::shared_ptr<ScoreStoreGameServices> ForFile(const std::string& dbFile,
                                                           std::string identityFile);

    void SetDebugLogging(bool on) override { _debug = on; }
    bool DebugLogging() const override { return _debug; }
    std::string PlayerName() const override { return _name; }
    void SetPlayerName(const std::string& name) override;
    void Authenticate(std::function<void(bool)> done) override;
    bool Authenticated() const override { return _session.has_value(); }
    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> done) override;
    void LoadLocalScore(const std::string& leaderboardId,
                        std::function<void(std::optional<GS::Score>)> done) override;
    void LoadLeaderboard(const std::string& leaderboardId, int topCount, int aroundCount,
                         std::function<void(std::optional<GS::LeaderboardPage>)> done) override;

    // Makes this device known to the board before the player ever asks for it, so the board
    // counts what the player may have earned from the first start: a sign-in under a stand-in
    // name that opens no session (the player is still asked for a name, and nothing is reported
    // before). Done once per device; a start that cannot reach the board tries at the next one.
    void Introduce();
    bool Introduced() const { return _introduced; }
    // What the board calls a player it knows only by the device.
    static constexpr const char* kStandInName = "Player";

    const std::string& DeviceId() const { return _device; }
    const std::string& Description() const { return _description; }

  private:
    using Job = std::function<void(Scores::IScoreStore* store, const std::string& storeError)>;
    void Enqueue(Job job);
    // Runs `deliver` on the main thread, unless this client is gone by then.
    void Deliver(std::function<void()> deliver);
    void WorkerLoop();
    // On the worker (the main thread in a build without threads): makes the store at the first
    // job, then runs the job against it.
    void RunJob(Job& job);
    void LoadIdentity();
    void SaveIdentity();
    bool BoardOf(const std::string& leaderboardId, std::int64_t& board) const;
    void Trace(const std::string& line) const;

    // Shared with the worker.
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stop = false;
    StoreFactory _factory;
    std::thread _worker;
    // The worker's own (the main thread's in a build without threads).
    std::unique_ptr<Scores::IScoreStore> _store;
    std::string _storeError;
    bool _storeMade = false;

    // Main thread only.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::string _identityFile;
    std::string _description;
    std::string _name;
    std::string _device;
    std::optional<Scores::Session> _session;
    bool _signingIn = false;
    std::vector<std::function<void(bool)>> _waitingForSignIn;
    bool _debug = false;
    bool _identityUnsaved = false;
    bool _introduced = false;
    bool _introducing = false;
};

// What the command line says about the leaderboard.
struct ScoresCommandLine {
    std::string url;           // --scores-url: the score server; empty for the embedded board
    bool showOnStart = false;  // --show-leaderboard: open the board a moment after the start
    std::string playerName;    // --player-name: the name to sign in with (no question asked)
};
ScoresCommandLine& ScoresOptions();
const std::string& ScoresUrl();
// The embedded board's file: "tile-meadow-scores.db" in the folder that holds the data folder,
// so every profile (data folder) beside it shares one board.
std::string EmbeddedScoresFile();
// Installs the client for ScoresUrl() (or the embedded board) unless one is installed already,
// so a test's own client stays in place.
void InstallGameServicesWhereMissing();
// Takes "--scores-url URL", "--show-leaderboard" and "--player-name NAME" out of a command line
// before the app's parser sees it; false (with error) for a url this client cannot use or a name
// that cannot be one.
bool TakeScoresOptions(std::vector<std::string>& args, std::string& error);
std::string ScoresUsage();
// At the start of a run with a score server: a player who has a name signs in at once, so the
// hearts are kept in step from the first minute; a device that has none is introduced.
void SignInAtStart();

}  // namespace Services
