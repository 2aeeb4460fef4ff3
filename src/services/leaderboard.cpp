/*
 * Static functions pass sign-in and score requests to the game-services client and share one
 * signed-in flag, one default board and one screen callback. A successful sign-in sets the flag
 * and wakes AutoSyncScore, which lifts the hearts to the board's score and then reports them at
 * intervals. LeaderboardEntrance leads a press through an optional name prompt and the sign-in to
 * the screen, which must have been installed by then for anything to show.
 */
#include "services/leaderboard.h"

#include <algorithm>

#include "platform/app.h"
#include "platform/log.h"
#include "platform/wiring.h"

namespace Leaderboard {

namespace GS = Platform::GameServices;
using Platform::Log;

// ---------------------------------------------------------------- LeaderboardUtility
void LeaderboardUtility::Authenticate(std::function<void(bool)> callBackAuthenticate) {
    AndroidAuthenticate([callBackAuthenticate](bool success) {
        // At a first sign-in this runs while SignedIn is still false. The entrance can open the
        // screen from here because ShowLeaderboard tests only _screen, not the flag.
        if (callBackAuthenticate) callBackAuthenticate(success);
        if (success) {
            // Set before the signal and the event, since AutoSyncScore's waiting loop tests the
            // flag again when it wakes.
            _signedIn = true;
            SignedInRaised.Raise();
            OnSignedIn.Invoke();
        }
    });
}

void LeaderboardUtility::AndroidAuthenticate(std::function<void(bool)> callBack) {
    GS::IGameServicesClient& client = GS::GameServices::Get();
    // The client's own traces are for developers; a player's log stays quiet.
    client.SetDebugLogging(Platform::Application::IsDebugBuild());
    client.Authenticate(std::move(callBack));
}

void LeaderboardUtility::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool)> callBackReportScore) {
    GS::GameServices::Get().ReportScore(score, leaderboardId, [callBackReportScore](bool success) {
        if (callBackReportScore) callBackReportScore(success);
        if (success) OnScoreReported.Invoke();
    });
}

void LeaderboardUtility::LoadLocalScore(const std::string& leaderboardId,
                                        std::function<void(const GS::Score&)> callBack) {
    GS::GameServices::Get().LoadLocalScore(leaderboardId, [callBack](std::optional<GS::Score> score) {
        // A failed load ends here without a word to the caller, so CheckAndSync then leaves the
        // hearts as they are.
        if (score && callBack) callBack(*score);
    });
}

void LeaderboardUtility::ShowLeaderboard() {
    if (!_screen) {
        Log::Warning("No leaderboard screen to show");
        return;
    }
    _screen(_defaultLeaderboardId);
}

void LeaderboardUtility::Reset() {
    _signedIn = false;
    _defaultLeaderboardId.clear();
    // Until a screen is installed again, ShowLeaderboard only logs a warning.
    _screen = nullptr;
    OnSignedIn.Clear();
    OnScoreReported.Clear();
}

// ---------------------------------------------------------------- AutoSyncScore
void AutoSyncScore::OnEnable() {
    _signedIn = LeaderboardUtility::OnSignedIn.SubscribeScoped(this, [this] { CheckAndSync(); });
    // A sign-in that happened before this view was enabled is not announced again, so it is caught
    // up here.
    if (LeaderboardUtility::SignedIn()) CheckAndSync();
    StartCoroutine(IeUpdate());
}

void AutoSyncScore::OnDisable() {
    _signedIn.Reset();
}

void AutoSyncScore::CheckAndSync() {
    if (!heartData || !leaderboardConfig) {
        Platform::MissingReference(this, !heartData ? "heartData" : "leaderboardConfig");
        return;
    }
    Log::Info("Start Check And Sync Score");
    // The callback captures this reference instead of the component, so it does not depend on the
    // component still existing when the score arrives.
    Platform::Ref<DataManager::MoneyStoreObject> hearts = heartData;
    LeaderboardUtility::LoadLocalScore(leaderboardConfig->LeaderboardId(), [hearts](const GS::Score& score) {
        Log::Info("Done Check And Sync Score: {0} -- FormattNed Value:{1} ", score.value,
                  score.formattedValue);
        if (!hearts) return;
        // Read when the score arrives, not when the load began, so hearts earned in between count:
        // a board value of 500 against hearts now at 620 keeps 620.
        const double current = hearts->Money();
        hearts->SetMoney(std::max(static_cast<double>(score.value), current));
    });
}

Platform::Task AutoSyncScore::IeUpdate() {
    // No value counts as reported yet: the first pass after sign-in reports whatever the hearts
    // are, so a player whose hearts never move by more than the threshold still shows.
    _lastReported.reset();
    while (!LeaderboardUtility::SignedIn()) co_await Platform::WaitFor(LeaderboardUtility::SignedInRaised);
    // Authenticate raises the signal before OnSignedIn. The extra frame lets CheckAndSync ask for
    // the board's score before the first report goes out.
    co_await Platform::NextFrame();
    for (;;) {
        if (heartData && leaderboardConfig) {
            const double hearts = heartData->Money();
            // After a report at 100, hearts of 110 are not sent but 111 are; a drop to 89 is sent
            // as well.
            if (!_lastReported || std::abs(hearts - *_lastReported) > kMinChange) {
                Platform::WeakRef self(this);
                // The board gets whole hearts, 99.9 going out as 99, while the untruncated value
                // is remembered for the next comparison.
                LeaderboardUtility::ReportScore(static_cast<std::int64_t>(std::trunc(hearts)),
                                                leaderboardConfig->LeaderboardId(),
                                                [this, self, hearts](bool ok) {
                                                    // A failed report leaves the old value in place, so
                                                    // a later pass tries again while the difference
                                                    // still exceeds the threshold.
                                                    if (ok && self.Alive()) _lastReported = hearts;
                                                });
            }
        }
        co_await Platform::WaitSeconds(kInterval);
    }
}

// ---------------------------------------------------------------- LeaderboardEntrance
void LeaderboardEntrance::Open() {
    // Set ahead of both paths below, because ShowLeaderboard takes the board from this shared
    // value and not from an argument.
    if (leaderboardConfig) LeaderboardUtility::SetDefaultLeaderboard(leaderboardConfig->LeaderboardId());
    if (LeaderboardUtility::SignedIn()) {
        LeaderboardUtility::ShowLeaderboard();
        return;
    }
    if (_signingIn) return;  // a second press while the first sign-in is on its way
    GS::IGameServicesClient& client = GS::GameServices::Get();
    if (client.PlayerName().empty() && askPlayerName) {
        Platform::WeakRef self(this);
        // Declining never calls back, and _signingIn is still false at this point, so the next
        // press asks again.
        askPlayerName(GS::GameServices::SystemUserName(), [this, self](const std::string& name) {
            if (!self.Alive()) return;
            GS::GameServices::Get().SetPlayerName(name);
            SignInAndShow();
        });
        return;
    }
    SignInAndShow();
}

void LeaderboardEntrance::SignInAndShow() {
    // Raised before the request: were the answer to come before Authenticate returns, setting it
    // afterwards would leave it stuck and block later presses.
    _signingIn = true;
    Platform::WeakRef self(this);
    LeaderboardUtility::Authenticate([this, self](bool success) {
        if (!self.Alive()) return;
        // Cleared on failure too, so the player can press again.
        _signingIn = false;
        if (success)
            LeaderboardUtility::ShowLeaderboard();
        else if (onSignInFailed)
            onSignInFailed();
    });
}

Platform::Task LeaderboardShowOnStart::IeOpen() {
    co_await Platform::WaitSeconds(delaySeconds);
    OpenLeaderboard();
}

void OpenLeaderboard() {
    // Looked up at each call; until the asset exists, a press only logs an error.
    if (auto* entrance = Platform::Assets::Find<LeaderboardEntrance>(kLeaderboardEntrance))
        entrance->Open();
    else
        Log::Error("Asset {0} is missing; was Content::CreateAssets() called?", kLeaderboardEntrance);
}

}  // namespace Leaderboard
