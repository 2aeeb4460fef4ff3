/*
 * Answers sign-in and leaderboard requests from a score store, on a server or in a local file, and
 * picks and installs that client from the command line. A request copies what it needs into a job
 * and queues it; RunJob makes the store at first use and runs the job, and Deliver posts the
 * answer to the main thread. Session, identity and waiting callbacks therefore stay on the main
 * thread's side, while the mutex guards the job queue and the stop flag. Reporting and loading
 * scores need a successful sign-in first.
 */
#include "services/score_services.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/main_thread.h"
#include "platform/threads.h"
#include "scores/http_score_store.h"
#include "scores/local_board.h"
#include "services/leaderboard.h"

namespace Services {

namespace fs = std::filesystem;
using Platform::Log;

namespace {

// A name and a device id; anything much larger is not an identity file of ours.
constexpr std::size_t kMaxIdentityBytes = 64u << 10;

GS::LeaderboardRow RowOf(const Scores::Entry& e, std::int64_t localPlayer) {
    return GS::LeaderboardRow{e.rank, e.name, e.value, e.text, e.playerId == localPlayer};
}

}  // namespace

ScoreStoreGameServices::ScoreStoreGameServices(StoreFactory factory, std::string identityFile,
                                               std::string description)
    : _factory(std::move(factory)),
      _identityFile(std::move(identityFile)),
      _description(std::move(description)) {
    LoadIdentity();
    // Started last, when the members the worker reads are set up and the identity is loaded.
    if constexpr (Platform::Threads::kAvailable) _worker = std::thread([this] { WorkerLoop(); });
}

// The alive flag goes down first, so answers already posted to the main thread do nothing when
// their turn comes. Jobs still waiting are dropped, and their callbacks don't run.
ScoreStoreGameServices::~ScoreStoreGameServices() {
    *_alive = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
        _jobs.clear();
    }
    _wake.notify_all();
    // A job in progress isn't interrupted: the destructor waits for its store call to return,
    // because the job still uses members.
    if (_worker.joinable()) _worker.join();
}

std::shared_ptr<ScoreStoreGameServices> ScoreStoreGameServices::ForServer(const std::string& url,
                                                                          std::string identityFile) {
    // The factory runs with the first job and not here, so a store that can't be made shows up as
    // failed requests. It holds its own copy of the url.
    return std::make_shared<ScoreStoreGameServices>(
        [url](std::string&) -> std::unique_ptr<Scores::IScoreStore> {
            return std::make_unique<Scores::HttpScoreStore>(url);
        },
        std::move(identityFile), "the score server at " + url);
}

std::shared_ptr<ScoreStoreGameServices> ScoreStoreGameServices::ForFile(const std::string& dbFile,
                                                                        std::string identityFile) {
    return std::make_shared<ScoreStoreGameServices>(
        [dbFile](std::string& error) -> std::unique_ptr<Scores::IScoreStore> {
            return Scores::OpenLocalBoard(dbFile, error);
        },
        std::move(identityFile), "the board in " + dbFile);
}

// ---------------------------------------------------------------- worker and hand-off
void ScoreStoreGameServices::Enqueue(Job job) {
    // The hand-off needs someone draining the queue every frame.
    Platform::MainThreadDispatcher::Instance();
    if constexpr (!Platform::Threads::kAvailable) {
        // No worker: the request runs on the main thread at the next drain, so its answer
        // still comes after the call that asked, as it does from a worker.
        Platform::MainThreadQueue::Post([alive = _alive, this, job = std::move(job)]() mutable {
            // The lambda shares ownership of the flag, so the flag can still be read after the
            // object is gone; "this" may be used only once it has been found true.
            if (*alive) RunJob(job);
        });
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_all();
}

// Hands a result to the main thread. Jobs must change members and call callbacks through here, not
// directly, as they may be running on the worker.
void ScoreStoreGameServices::Deliver(std::function<void()> deliver) {
    Platform::MainThreadQueue::Post([alive = _alive, deliver = std::move(deliver)] {
        if (*alive) deliver();
    });
}

void ScoreStoreGameServices::WorkerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            // The condition is tested before sleeping as well, so a job queued before the worker
            // got here isn't missed. Stopping wins over jobs still in the queue.
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            if (_stop) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs without the lock, so new requests can be queued during a slow store call. The
        // single worker takes jobs in the order they came, so the store isn't used by two of them
        // at once.
        RunJob(job);
    }
}

void ScoreStoreGameServices::RunJob(Job& job) {
    if (!_storeMade) {
        // Set before the factory is called, so it is tried once only. If it fails, later jobs get
        // a null store and the same _storeError.
        _storeMade = true;
        try {
            _store = _factory(_storeError);
        } catch (const std::exception& e) {
            _storeError = e.what();
        }
        // Jobs pass this text on as the reason for their failure, so a null store needs one.
        if (!_store && _storeError.empty()) _storeError = "no score store";
    }
    try {
        job(_store.get(), _storeError);
    } catch (const std::exception& e) {
        const std::string what = e.what();
        // Only the text is captured, so this needs no alive check.
        Platform::MainThreadQueue::Post([what] { Log::Error("A score request failed: {0}", what); });
    }
}

void ScoreStoreGameServices::Trace(const std::string& line) const {
    if (_debug) Log::Info("GameServices: {0}", line);
}

bool ScoreStoreGameServices::BoardOf(const std::string& leaderboardId, std::int64_t& board) const {
    const char* end = leaderboardId.data() + leaderboardId.size();
    auto [p, ec] = std::from_chars(leaderboardId.data(), end, board);
    // The whole id has to be a number: "12a" stops at the 'a' with p before end, and a value
    // beyond 64 bits sets ec.
    if (ec == std::errc() && p == end && !leaderboardId.empty()) return true;
    Log::Error("The leaderboard id '{0}' is not a 64-bit number", leaderboardId);
    return false;
}

// ---------------------------------------------------------------- identity
void ScoreStoreGameServices::LoadIdentity() {
    if (!_identityFile.empty()) {
        const Platform::FileRead r = Platform::Files::ReadFile(_identityFile, kMaxIdentityBytes);
        if (!r.Missing()) {
            // Parsing with exceptions off yields a discarded value for bad JSON, and a failed read
            // yields null. Neither is an object, so both end in the branch that keeps the file
            // aside.
            const auto j = r.Ok() ? nlohmann::json::parse(r.bytes, nullptr, false) : nlohmann::json();
            if (j.is_object()) {
                // Fields are taken one by one: one that is missing or of the wrong type leaves its
                // member as it was and doesn't spoil the others.
                if (j.contains("name") && j["name"].is_string()) _name = j["name"].get<std::string>();
                if (j.contains("device") && j["device"].is_string()) _device = j["device"].get<std::string>();
                if (j.contains("introduced") && j["introduced"].is_boolean())
                    _introduced = j["introduced"].get<bool>();
            } else {
                Log::Warning("{0}; a new device id is made",
                             r.Ok() ? _identityFile + " is not readable" : r.error);
                // The first sign-in writes a new identity: the old one stays for a person to rescue.
                Platform::Files::KeepAside(_identityFile);
            }
        }
    }
    // A new device id is written with the first sign-in, so merely starting the game leaves no file.
    if (!Scores::CheckDeviceId(_device)) {
        _device = Scores::NewToken().substr(0, 32);
        _identityUnsaved = true;
        _introduced = false;
    }
}

void ScoreStoreGameServices::SaveIdentity() {
    if (_identityFile.empty()) return;
    // Written beside the real file and then renamed over it, so a failed write leaves the previous
    // identity in place.
    const std::string temp = _identityFile + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        // The replace handler swaps invalid UTF-8 in a name for a substitute character; the
        // default one would throw.
        out << nlohmann::json{{"name", _name}, {"device", _device}, {"introduced", _introduced}}.dump(
                   2, ' ', false, nlohmann::json::error_handler_t::replace)
            << "\n";
        // Flushing brings out buffered write errors before the stream is tested. The end of the
        // block then closes the file ahead of the rename, which some systems refuse for an open
        // file.
        out.flush();
        if (!out) {
            Log::Warning("Cannot write {0}; the player name is kept for this run only", temp);
            return;
        }
    }
    std::error_code ec;
    fs::rename(temp, _identityFile, ec);
    if (ec)
        Log::Warning("Cannot write {0}: {1}", _identityFile, ec.message());
    else {
        // Cleared only after the rename worked, so Authenticate tries again to save a new device
        // id that couldn't be written.
        _identityUnsaved = false;
        Platform::Files::NoteWritten();
    }
}

void ScoreStoreGameServices::SetPlayerName(const std::string& name) {
    std::string cleaned;
    if (Scores::Outcome o = Scores::CheckName(name, cleaned); !o) {
        Log::Warning("The player name is refused: {0}", o.message);
        return;
    }
    // Compared after cleaning, so entering the same name again keeps the session. A real change
    // drops it, and reports and loads are refused until the next sign-in.
    if (cleaned == _name) return;
    _name = cleaned;
    // A new name is sent with the next sign-in.
    _session.reset();
    SaveIdentity();
}

// ---------------------------------------------------------------- requests
void ScoreStoreGameServices::Introduce() {
    // _introduced is saved with the identity, so a device is introduced once and not at each
    // start; _introducing stops a second request while the first is under way.
    if (_introduced || _introducing) return;
    _introducing = true;
    Trace("introduce the device to " + _description);
    // The device id is copied into the job, because the worker must not read the member while the
    // main thread may change it.
    Enqueue([this, device = _device](Scores::IScoreStore* store, const std::string& storeError) {
        // The session is dropped: the player's own sign-in, with their name, opens the one used.
        Scores::Session ignored;
        Scores::Outcome o = store ? store->SignIn(kStandInName, device, ignored)
                                  : Scores::Outcome::Fail(Scores::Status::Unavailable, storeError);
        Deliver([this, o] {
            // Cleared on failure too, so a later call can try again.
            _introducing = false;
            if (!o) {
                Log::Warning("The leaderboard does not know this device yet: {0}", o.message);
                return;
            }
            _introduced = true;
            SaveIdentity();
        });
    });
}

void ScoreStoreGameServices::Authenticate(std::function<void(bool)> done) {
    // Stored before the check below, so a caller who arrives during a sign-in gets its answer as
    // well.
    if (done) _waitingForSignIn.push_back(std::move(done));
    if (_signingIn) return;  // one sign-in at a time; its answer goes to every caller
    if (_name.empty()) {
        Log::Warning("Cannot sign in without a player name");
        auto waiting = std::move(_waitingForSignIn);
        _waitingForSignIn.clear();
        // Posted rather than called, so a caller doesn't get its callback before Authenticate has
        // returned.
        Deliver([waiting] {
            for (const auto& w : waiting) w(false);
        });
        return;
    }
    _signingIn = true;
    // The device id goes to disk before it is sent, so the next run can come back as the same
    // device.
    if (_identityUnsaved) SaveIdentity();
    Trace("sign in as " + _name + " with " + _description);
    Enqueue(
        [this, name = _name, device = _device](Scores::IScoreStore* store, const std::string& storeError) {
            Scores::Session session;
            Scores::Outcome o = store ? store->SignIn(name, device, session)
                                      : Scores::Outcome::Fail(Scores::Status::Unavailable, storeError);
            Deliver([this, o, session] {
                // Cleared before the callbacks run, so that one of them may start another sign-in.
                _signingIn = false;
                if (o) {
                    _session = session;
                    // A sign-in tells the store about the device as well, so no separate
                    // introduction is needed after it.
                    if (!_introduced) {
                        _introduced = true;
                        SaveIdentity();
                    }
                    Trace("signed in as player " + std::to_string(session.playerId));
                } else {
                    _session.reset();
                    Log::Warning("Sign-in failed: {0}", o.message);
                }
                // The list is emptied before the calls: a callback that calls Authenticate adds to
                // _waitingForSignIn, which would upset a loop running over it.
                auto waiting = std::move(_waitingForSignIn);
                _waitingForSignIn.clear();
                for (const auto& w : waiting) w(static_cast<bool>(o));
            });
        });
}

void ScoreStoreGameServices::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                         std::function<void(bool)> done) {
    std::int64_t board = 0;
    // Without a session BoardOf isn't called, and with one it logs a bad id itself, so the next
    // line only reports the missing session.
    if (!_session || !BoardOf(leaderboardId, board)) {
        if (!_session) Log::Warning("Cannot report a score before signing in");
        if (done) Deliver([done] { done(false); });
        return;
    }
    Trace("report " + std::to_string(score) + " to " + leaderboardId);
    // The token is copied now, so a name change that resets _session doesn't affect a report
    // already queued.
    Enqueue([this, token = _session->token, board, score, done](Scores::IScoreStore* store,
                                                                const std::string& storeError) {
        std::int64_t best = 0;
        Scores::Outcome o = store ? store->Report(token, board, score, best)
                                  : Scores::Outcome::Fail(Scores::Status::Unavailable, storeError);
        Deliver([this, o, best, done] {
            if (o)
                Trace("reported; the best is " + std::to_string(best));
            else
                Log::Warning("Score report failed: {0}", o.message);
            if (done) done(static_cast<bool>(o));
        });
    });
}

void ScoreStoreGameServices::LoadLocalScore(const std::string& leaderboardId,
                                            std::function<void(std::optional<GS::Score>)> done) {
    std::int64_t board = 0;
    if (!_session || !BoardOf(leaderboardId, board)) {
        if (done) Deliver([done] { done(std::nullopt); });
        return;
    }
    Trace("load the own score on " + leaderboardId);
    Enqueue([this, token = _session->token, board, done](Scores::IScoreStore* store,
                                                         const std::string& storeError) {
        Scores::Entry own;
        Scores::Outcome o = store ? store->LoadOwn(token, board, own)
                                  : Scores::Outcome::Fail(Scores::Status::Unavailable, storeError);
        // The callback gets nullopt both when the player has no score and when loading failed;
        // only the log tells the two apart.
        Deliver([this, o, own, done] {
            std::optional<GS::Score> score;
            if (o)
                score = GS::Score{own.value, own.text, own.rank};
            else if (o.status == Scores::Status::NotFound)
                Trace("no own score yet");
            else
                Log::Warning("Loading the own score failed: {0}", o.message);
            if (done) done(score);
        });
    });
}

void ScoreStoreGameServices::LoadLeaderboard(const std::string& leaderboardId, int topCount, int aroundCount,
                                             std::function<void(std::optional<GS::LeaderboardPage>)> done) {
    std::int64_t board = 0;
    if (!_session || !BoardOf(leaderboardId, board)) {
        if (done) Deliver([done] { done(std::nullopt); });
        return;
    }
    Trace("load the leaderboard " + leaderboardId);
    // Takes the whole session, since the job needs the token for the rows around the player and
    // the answer needs the player id to mark the player's own rows.
    Enqueue([this, session = *_session, board, topCount, aroundCount, done](Scores::IScoreStore* store,
                                                                            const std::string& storeError) {
        std::vector<Scores::Entry> top, around;
        Scores::Outcome o = store ? store->Top(board, topCount, top)
                                  : Scores::Outcome::Fail(Scores::Status::Unavailable, storeError);
        // Asked for only after the top rows arrived. If either call fails there is no page at all,
        // not a half-filled one; with an aroundCount of 0 the page comes with an empty
        // aroundPlayer.
        if (o && aroundCount > 0) o = store->Around(session.token, board, aroundCount, around);
        Deliver([this, o, top, around, player = session.playerId, done] {
            std::optional<GS::LeaderboardPage> page;
            if (o) {
                page.emplace();
                for (const auto& e : top) page->top.push_back(RowOf(e, player));
                for (const auto& e : around) page->aroundPlayer.push_back(RowOf(e, player));
                Trace("leaderboard: " + std::to_string(top.size()) + " rows");
            } else {
                Log::Warning("Loading the leaderboard failed: {0}", o.message);
            }
            if (done) done(page);
        });
    });
}

// ---------------------------------------------------------------- installing
ScoresCommandLine& ScoresOptions() {
    // Made at the first call, so it doesn't depend on the order in which other statics are set up.
    static ScoresCommandLine options;
    return options;
}

const std::string& ScoresUrl() {
    return ScoresOptions().url;
}

std::string EmbeddedScoresFile() {
    fs::path data = fs::path(Platform::Files::PersistentDataPath());
    while (!data.empty() && !data.has_filename()) data = data.parent_path();  // "dir/" → "dir"
    // The board goes beside the data folder, not in it: "saves/p1/" becomes "saves/p1" above and
    // gives "saves/tile-meadow-scores.db". With the trailing slash left on, the parent would be
    // the data folder itself. A bare "p1" has no parent and uses the current folder.
    const fs::path parent = data.has_parent_path() ? data.parent_path() : fs::path(".");
    return (parent / "tile-meadow-scores.db").string();
}

void InstallGameServicesWhereMissing() {
    // Services installed earlier are kept, so a caller can set its own before this runs.
    if (GS::GameServices::Installed()) return;
    const std::string identity =
        Platform::Files::Combine(Platform::Files::PersistentDataPath(), "GameServices.json");
    std::shared_ptr<ScoreStoreGameServices> client =
        ScoresUrl().empty() ? ScoreStoreGameServices::ForFile(EmbeddedScoresFile(), identity)
                            : ScoreStoreGameServices::ForServer(ScoresUrl(), identity);
    // A name from the command line replaces the saved one and, through SetPlayerName, is saved for
    // later runs too.
    if (!ScoresOptions().playerName.empty()) client->SetPlayerName(ScoresOptions().playerName);
    GS::GameServices::Set(client);
}

// Removes the options it knows from args and leaves the rest in order. On an error it returns at
// once, and the options handled before that stay applied and removed.
bool TakeScoresOptions(std::vector<std::string>& args, std::string& error) {
    ScoresCommandLine& options = ScoresOptions();
    for (std::size_t i = 0; i < args.size();) {
        // Made anew in each round, because erase invalidates iterators. After an erase the next
        // argument has moved to index i, so i advances only past arguments that aren't taken here.
        const auto at = args.begin() + static_cast<std::ptrdiff_t>(i);
        if (args[i] == "--show-leaderboard") {
            options.showOnStart = true;
            args.erase(at);
            continue;
        }
        if (args[i] != "--scores-url" && args[i] != "--player-name") {
            ++i;
            continue;
        }
        const bool url = args[i] == "--scores-url";
        if (i + 1 >= args.size()) {
            error = args[i] + (url ? " wants http://HOST:PORT" : " wants a name");
            return false;
        }
        const std::string value = args[i + 1];
        if (url) {
            if (!Scores::HttpScoreStore::ValidUrl(value)) {
                error = "--scores-url wants http://HOST:PORT, not '" + value + "'";
                return false;
            }
            options.url = value;
        } else {
            std::string cleaned;
            if (Scores::Outcome o = Scores::CheckName(value, cleaned); !o) {
                error = "--player-name: " + o.message;
                return false;
            }
            options.playerName = cleaned;
        }
        args.erase(at, at + 2);
    }
    return true;
}

void SignInAtStart() {
    if (ScoresUrl().empty()) return;
    // The installed services may be of another type, and then nothing is done here.
    auto* client = dynamic_cast<ScoreStoreGameServices*>(&GS::GameServices::Get());
    if (!client) return;
    // With a name known the player is signed in right away. Without one the device is only
    // introduced, as Authenticate would fail on the empty name.
    if (!client->PlayerName().empty())
        Leaderboard::LeaderboardUtility::Authenticate(nullptr);
    else
        client->Introduce();
}

std::string ScoresUsage() {
    return "  --scores-url URL     the hearts leaderboard on a score server (http://HOST:PORT);\n"
           "                       without it the board is tile-meadow-scores.db in the folder\n"
           "                       that holds the data folder, shared by every profile there\n"
           "  --player-name NAME   the name the leaderboard shows (otherwise asked at the first\n"
           "                       sign-in)\n"
           "  --show-leaderboard   open the leaderboard a moment after the start\n";
}

}  // namespace Services
