#pragma once
// A local ad provider, so the game's ad queue, back-off and rewarded offers run for real
// without a network. Loads take a random 0.5 to 2 seconds and fail at a configurable rate;
// every notice is raised on a worker thread. A shown advertisement is a full-screen overlay
// made of interface objects: an opaque card with a countdown (rewarded only) and a "close"
// button; closing a rewarded one before its countdown ends earns nothing. While it shows it
// takes every key, the back key too, as a real advertisement's own screen does.
//
// Time is the engine's unscaled run time, pushed in once a frame by a small driver object,
// and chance comes from the engine's shared random source, so a seeded headless run replays.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ads_service.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Services::Standins {

namespace Ads = Platform::Ads;
using Platform::Button;
using Platform::Component;
using Platform::GameObject;
using Platform::Ref;
using Platform::Text;

class LocalAdsService final : public Ads::IAdsService, public std::enable_shared_from_this<LocalAdsService> {
  public:
    enum class Mode {
        // The worker delivers on its own; the main thread never waits (the game).
        Threaded,
        // Each Tick waits until the worker has delivered every notice that is due, so a test
        // sees the same frames every run while notices still cross a thread.
        Lockstep,
    };

    struct Options {
        Mode mode = Mode::Threaded;
        double failRate = 0.1;      // share of loads that fail
        double showFailRate = 0.0;  // share of shows that fail to start
        float minLoadSeconds = 0.5f;
        float maxLoadSeconds = 2.0f;
        float rewardSeconds = 5.0f;  // countdown of a rewarded advertisement
    };

    // The load failure rate of the stand-in made by default (the app's --ads-fail-rate).
    static void SetDefaultFailRate(double rate);
    static double DefaultFailRate();
    // How the stand-in made by default delivers its notices (fixed-step runs take Lockstep, so a
    // seeded run sees each notice in the same frame every time).
    static void SetDefaultMode(Mode mode);
    static Mode DefaultMode();
    // A clamped rate in [0, 1]; false (and error set) for text that is not a number in range.
    static bool ParseFailRate(const std::string& text, double& rate, std::string& error);

    static std::shared_ptr<LocalAdsService> Create(Options options);
    explicit LocalAdsService(Options options);
    ~LocalAdsService() override;
    LocalAdsService(const LocalAdsService&) = delete;
    LocalAdsService& operator=(const LocalAdsService&) = delete;

    // --- IAdsService ------------------------------------------------------------------
    void Initialize(std::function<void(const Ads::InitializationStatus&)> onComplete) override;
    Ads::AdSize AdaptiveBannerSize(int widthPixels) override;
    std::shared_ptr<Ads::IBannerView> CreateBanner(const std::string& unitId, Ads::AdSize size,
                                                   Ads::AdPosition position) override;
    std::shared_ptr<Ads::IInterstitialAd> CreateInterstitial(const std::string& unitId) override;
    std::shared_ptr<Ads::IRewardedAd> CreateRewarded(const std::string& unitId) override;

    // --- settings ---------------------------------------------------------------------
    void SetFailRate(double rate);
    double FailRate() const;
    void SetShowFailRate(double rate);
    const Options& GetOptions() const { return _options; }

    // --- the clock ----------------------------------------------------------------------
    // Main thread: moves the provider's clock to `now` (seconds), runs the overlay countdown
    // and lets the worker deliver what is due. The driver calls it once a frame.
    void Tick(double now);
    double Now() const;
    // Seconds until the clock must move on again for the next delivery or the countdown
    // (infinity: nothing is waiting).
    double NextDueIn() const;

    // --- the overlay (what a player or the scripted driver sees and presses) -----------
    bool Showing() const override { return static_cast<bool>(_showing); }
    bool ShowingRewarded() const { return _showingRewarded; }
    // Seconds left before a rewarded showing earns its reward; 0 when nothing shows.
    float RemainingSeconds() const override { return _showing ? _remaining : 0; }
    GameObject* Overlay() const { return _overlay.Get(); }
    Button* CloseButton() const override { return _closeButton.Get(); }
    // What the close button does: ends the showing (a cancel while the countdown runs).
    void CloseShowing();

    // How many loads were asked for, by kind ("Banner", "Interstitial", "Reward").
    int LoadCount(const std::string& kind) const;

    // The state an ad object shares with the worker; public for the ad classes only.
    struct AdCore;

  private:
    friend struct AdCore;
    void Schedule(double due, std::function<void()> fire);
    void WorkerLoop();
    // Fires the earliest job if it is due (the lock is let go while it runs); false when none is.
    bool DeliverOneDue(std::unique_lock<std::mutex>& lock);
    void EnsureDriver();
    void StartLoad(const std::shared_ptr<AdCore>& ad);
    void StartShow(const std::shared_ptr<AdCore>& ad);
    void BuildOverlay(bool rewarded);
    void DestroyOverlay();
    void RefreshOverlayText();
    void CaptureKeys(bool capture);
    double MainNow() const;

    Options _options;

    // Shared with the worker.
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> _jobs;
    std::uint64_t _nextSeq = 0;
    double _now = 0;
    bool _delivering = false;
    bool _stop = false;
    std::thread _worker;

    // Main thread only.
    std::map<std::string, int> _loads;
    std::shared_ptr<AdCore> _showing;
    bool _showingRewarded = false;
    bool _rewardSent = false;
    float _remaining = 0;
    double _lastTick = -1;
    Ref<GameObject> _overlay;
    Ref<Text> _countdownText;
    Ref<Button> _closeButton;
    Ref<Component> _driver;
    bool _capturingKeys = false;
};

// Pushes the run time into the stand-in once a frame.
class LocalAdsDriver : public Component {
    TM_COMPONENT(LocalAdsDriver)
  public:
    std::weak_ptr<LocalAdsService> service;
    void Update() override;
    double UpdateDueIn() const override;
};

// Takes the stand-ins' own options out of a command line before the app's parser sees it
// (that parser refuses what it does not know): "--ads-fail-rate R" sets the load failure
// rate of the default ad stand-in. False, with error set, on a bad value.
bool TakeStandinOptions(std::vector<std::string>& args, std::string& error);
// Usage lines of those options, to append to the app's own.
std::string StandinUsage();

}  // namespace Services::Standins
