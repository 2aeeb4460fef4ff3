/*
 * Keeps the one client that the game talks to and supplies a fallback that fails every request
 * while none is set. Shared puts the fallback into the same slot that Set fills, so the warning is
 * logged once per empty slot and not per call. The fallback posts its answers to the main-thread
 * queue, which keeps callbacks out of the call that asked for them.
 */
#include "platform/game_services.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/log.h"
#include "platform/main_thread.h"

namespace Platform::GameServices {

namespace {

// What the game gets when nobody installed a client: nobody ever signs in.
class NoGameServices final : public IGameServicesClient {
  public:
    void SetDebugLogging(bool on) override { _debug = on; }
    bool DebugLogging() const override { return _debug; }
    std::string PlayerName() const override { return _name; }
    void SetPlayerName(const std::string& name) override { _name = name; }
    void Authenticate(std::function<void(bool)> done) override { Fail(std::move(done)); }
    bool Authenticated() const override { return false; }
    void ReportScore(std::int64_t, const std::string&, std::function<void(bool)> done) override {
        Fail(std::move(done));
    }
    void LoadLocalScore(const std::string&, std::function<void(std::optional<Score>)> done) override {
        // An empty callback is not posted, because running it later would throw.
        if (done) MainThreadQueue::Post([done] { done(std::nullopt); });
    }
    void LoadLeaderboard(const std::string&, int, int,
                         std::function<void(std::optional<LeaderboardPage>)> done) override {
        if (done) MainThreadQueue::Post([done] { done(std::nullopt); });
    }

  private:
    static void Fail(std::function<void(bool)> done) {
        if (done) MainThreadQueue::Post([done] { done(false); });
    }
    bool _debug = false;
    std::string _name;
};

// Needed beside the pointer, since the slot also holds the fallback once Shared has run.
bool g_installed = false;

std::shared_ptr<IGameServicesClient>& Current() {
    static std::shared_ptr<IGameServicesClient> client;
    return client;
}

}  // namespace

// The reference lasts only as long as the client; code that must survive a Set holds the Shared
// pointer instead.
IGameServicesClient& GameServices::Get() {
    return *Shared();
}

std::shared_ptr<IGameServicesClient> GameServices::Shared() {
    auto& c = Current();
    if (!c) {
        Log::Warning("No game-services client installed; nobody can sign in");
        c = std::make_shared<NoGameServices>();
    }
    return c;
}

void GameServices::Set(std::shared_ptr<IGameServicesClient> client) {
    Current() = std::move(client);
    // Read from the slot because client is empty after the move.
    g_installed = static_cast<bool>(Current());
}

bool GameServices::Installed() {
    return g_installed;
}

std::string GameServices::SystemUserName() {
    if (const passwd* pw = ::getpwuid(::getuid())) {
        std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
        // Keeps the text before the first comma: "Full Name,Room 5" gives "Full Name". Without a
        // comma, find returns npos and the whole text stays.
        gecos = gecos.substr(0, gecos.find(','));
        if (!gecos.empty()) return gecos;
        if (pw->pw_name && *pw->pw_name) return pw->pw_name;
    }
    if (const char* user = std::getenv("USER"); user && *user) return user;
    return {};
}

}  // namespace Platform::GameServices
