/*
 * Plays an ad provider inside the game: loads take a random time, some fail, and a full-screen ad
 * is an overlay with a close button. Ad objects pass their requests to the service, which settles
 * the outcome at once and queues the notice with a due time. The driver component calls Tick,
 * which moves the service's clock; the worker thread, or Tick itself in a build without threads,
 * then raises what is due. Queue, clock and stop flag are shared under _mutex, while the overlay
 * and the ad on show are handled outside it.
 */
#include "services/standins/local_ads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/main_thread.h"
#include "platform/random.h"
#include "platform/threads.h"
#include "platform/time.h"
#include "platform/world.h"
#include "shell/art_names.h"

namespace Services::Standins {

using namespace Platform;

namespace {
// Process-wide defaults, read when a service is installed. A service that already exists keeps its
// own copy in _options.
std::atomic<double> g_defaultFailRate{0.1};
std::atomic<LocalAdsService::Mode> g_defaultMode{LocalAdsService::Mode::Threaded};

double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// These names are also the keys LoadCount looks up, and StartShow compares against kReward to
// decide whether an ad has a countdown.
constexpr const char* kBanner = "Banner";
constexpr const char* kInterstitial = "Interstitial";
constexpr const char* kReward = "Reward";
}  // namespace

// What an ad object shares with the worker: its flags and a way to raise its notices.
struct LocalAdsService::AdCore : std::enable_shared_from_this<AdCore> {
    std::string kind;
    std::string unitId;
    // Weak, so an ad that outlives its service does not keep it running; Load and Show then do
    // nothing.
    std::weak_ptr<LocalAdsService> service;
    // Atomic because queued notices change these flags on the worker while the game reads them on
    // its own thread.
    std::atomic<bool> loading{false};
    std::atomic<bool> loaded{false};
    std::atomic<bool> destroyed{false};
    std::atomic<float> height{0};
    // Set when the banner is created, before a load can be queued, and copied to height once the
    // load succeeds.
    float heightWhenLoaded = 0;

    virtual ~AdCore() = default;
    virtual void RaiseLoaded() = 0;
    virtual void RaiseFailedToLoad(const Ads::AdError& e) = 0;
    virtual void RaiseFailedToShow(const Ads::AdError&) {}
    virtual void RaiseOpening() = 0;
    virtual void RaiseClosed() = 0;
    virtual void RaiseReward(const Ads::Reward&) {}
    virtual void RaisePaid(const Ads::AdValue&) {}

    void Load() {
        // The service gets a shared pointer, which the queued job holds, so the ad lives until its
        // notice is delivered even if the game drops it. This needs the ad to be owned by a
        // shared_ptr, as MakeAd arranges.
        if (auto s = service.lock()) s->StartLoad(shared_from_this());
    }
    void Show() {
        if (auto s = service.lock()) s->StartShow(shared_from_this());
    }
};

namespace {
using Core = LocalAdsService::AdCore;

// Showing or hiding a banner only flips a flag: unlike a full-screen ad it does not pass through
// StartShow, so it raises no notice and opens no overlay.
class LocalBanner final : public Ads::IBannerView, public Core {
  public:
    void LoadAd(const Ads::AdRequest&) override { Load(); }
    void Show() override { _visible = true; }
    void Hide() override { _visible = false; }
    void Destroy() override { destroyed = true; }
    // Zero until the first successful load and again after Destroy, so a layout that reserves this
    // height leaves no gap for an absent banner.
    float GetHeightInPixels() const override { return destroyed ? 0.0f : height.load(); }
    bool Visible() const { return _visible; }

    void RaiseLoaded() override { OnAdLoaded.Raise(); }
    void RaiseFailedToLoad(const Ads::AdError& e) override { OnAdFailedToLoad.Raise(e); }
    void RaiseOpening() override { OnAdOpening.Raise(); }
    void RaiseClosed() override { OnAdClosed.Raise(); }

  private:
    bool _visible = true;  // a new banner shows unless hidden, as the real client's do
};

// Interstitial and rewarded advertisements of the stand-in differ only in the reward notice.
template <typename Ad>
class LocalFullScreen : public Ad, public Core {
  public:
    void LoadAd(const Ads::AdRequest&) override { Load(); }
    bool IsLoaded() const override { return loaded && !destroyed; }
    // The qualifier matters: a plain Show() here would call this same method without end.
    void Show() override { Core::Show(); }
    void Destroy() override { destroyed = true; }

    // The notices are members of the template parameter's class, so they are found only through
    // this->.
    void RaiseLoaded() override { this->OnAdLoaded.Raise(); }
    void RaiseFailedToLoad(const Ads::AdError& e) override { this->OnAdFailedToLoad.Raise(e); }
    void RaiseFailedToShow(const Ads::AdError& e) override { this->OnAdFailedToShow.Raise(e); }
    void RaiseOpening() override { this->OnAdOpening.Raise(); }
    void RaiseClosed() override { this->OnAdClosed.Raise(); }
    void RaisePaid(const Ads::AdValue& v) override { this->OnPaidEvent.Raise(v); }
};

class LocalInterstitial final : public LocalFullScreen<Ads::IInterstitialAd> {};

class LocalRewarded final : public LocalFullScreen<Ads::IRewardedAd> {
  public:
    void RaiseReward(const Ads::Reward& r) override { OnUserEarnedReward.Raise(r); }
};

template <typename T>
std::shared_ptr<T> MakeAd(const std::shared_ptr<LocalAdsService>& service, const char* kind,
                          const std::string& unitId) {
    auto ad = std::make_shared<T>();
    ad->kind = kind;
    ad->unitId = unitId;
    ad->service = service;
    return ad;
}
}  // namespace

// ---------------------------------------------------------------- settings
void LocalAdsService::SetDefaultFailRate(double rate) {
    g_defaultFailRate = Clamp01(rate);
}
double LocalAdsService::DefaultFailRate() {
    return g_defaultFailRate;
}
void LocalAdsService::SetDefaultMode(Mode mode) {
    g_defaultMode = mode;
}
LocalAdsService::Mode LocalAdsService::DefaultMode() {
    return g_defaultMode;
}

// Accepts a number only if it takes up the whole text and lies in 0 to 1: "0.25" passes, "0.25x",
// "nan" and "1.5" do not. On failure error is set and rate keeps its value.
bool LocalAdsService::ParseFailRate(const std::string& text, double& rate, std::string& error) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const double v = std::strtod(begin, &end);
    // Empty text needs its own test: strtod stops where it began, which is also the end of an
    // empty string, and returns 0.
    if (text.empty() || end != begin + text.size() || errno == ERANGE || !std::isfinite(v) || v < 0 ||
        v > 1) {
        error = "--ads-fail-rate wants a share between 0 and 1, not '" + text + "'";
        return false;
    }
    rate = v;
    return true;
}

// The service has to be owned by a shared_ptr, since the create methods call shared_from_this and
// the driver, key handler and close button hold weak pointers to it.
std::shared_ptr<LocalAdsService> LocalAdsService::Create(Options options) {
    return std::make_shared<LocalAdsService>(options);
}

LocalAdsService::LocalAdsService(Options options) : _options(options) {
    _options.failRate = Clamp01(_options.failRate);
    _options.showFailRate = Clamp01(_options.showFailRate);
    if (_options.maxLoadSeconds < _options.minLoadSeconds)
        std::swap(_options.minLoadSeconds, _options.maxLoadSeconds);
    // Started last, when the options are settled and every member is built. The driver cannot be
    // made here, as weak_from_this is still empty inside a constructor.
    if constexpr (Platform::Threads::kAvailable) _worker = std::thread([this] { WorkerLoop(); });
}

// Stops the worker before anything else is taken down. A notice being delivered is finished first;
// those still queued are dropped. Both conditions are signalled, so neither the worker nor a
// lockstep Tick stays asleep.
LocalAdsService::~LocalAdsService() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _idle.notify_all();
    if (_worker.joinable()) _worker.join();
    CaptureKeys(false);
    // Interface objects belong to the world; take the overlay down if it is still there.
    if (GameObject* o = _overlay.Get()) Platform::Destroy(o);
}

void LocalAdsService::SetFailRate(double rate) {
    // Affects loads started from now on; the fate of one under way was drawn in StartLoad.
    _options.failRate = Clamp01(rate);
}
double LocalAdsService::FailRate() const {
    return _options.failRate;
}
void LocalAdsService::SetShowFailRate(double rate) {
    _options.showFailRate = Clamp01(rate);
}

int LocalAdsService::LoadCount(const std::string& kind) const {
    auto it = _loads.find(kind);
    return it == _loads.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- worker and clock
void LocalAdsService::Schedule(double due, std::function<void()> fire) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Ordered by due time, then by sequence number, so notices due at the same moment go out
        // in the order they were queued: (10.0, 4) before (10.0, 5). The number also keeps keys
        // unique, so no job is refused.
        _jobs.emplace(std::make_pair(due, ++_nextSeq), std::move(fire));
    }
    _wake.notify_all();
}

void LocalAdsService::WorkerLoop() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stop) {
        if (DeliverOneDue(lock)) continue;
        _idle.notify_all();
        // No timeout is needed: a job becomes due only when Tick moves _now or Schedule adds one,
        // and both signal _wake. A wake-up without cause just repeats the check.
        _wake.wait(lock);
    }
}

// Called with the lock held and returns with it held, but releases it around the notice, because a
// listener may load or show an ad and so take _mutex again in Schedule. False means nothing is due
// yet.
bool LocalAdsService::DeliverOneDue(std::unique_lock<std::mutex>& lock) {
    auto it = _jobs.begin();
    if (it == _jobs.end() || it->first.first > _now) return false;
    std::function<void()> fire = std::move(it->second);
    _jobs.erase(it);
    // The job has already left the queue, so this flag is what tells a lockstep Tick that a notice
    // is still running.
    _delivering = true;
    lock.unlock();
    try {
        fire();
    } catch (...) {
        // A listener that throws must not end the worker; tell the main thread.
        MainThreadQueue::Post([] { Log::Error("Exception in an ad notice listener"); });
    }
    lock.lock();
    _delivering = false;
    return true;
}

double LocalAdsService::Now() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _now;
}

double LocalAdsService::MainNow() const {
    return Now();
}

// Moves the service's clock by the time since the last call, runs the reward countdown, then gets
// due notices delivered. If the last call saw 120 and this one sees 0.5, the world is new and the
// clock gains 0.5 instead of going back.
void LocalAdsService::Tick(double now) {
    double dt = 0;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // A new world starts its run time at 0 again; this clock only ever moves forward.
        if (_lastTick < 0 || now < _lastTick)
            dt = std::max(0.0, now);
        else
            dt = now - _lastTick;
        _lastTick = now;
        _now += dt;
    }
    _wake.notify_all();

    // Counts down only while a rewarded ad is on show, so one closed early earns nothing.
    // _rewardSent keeps later frames from queuing the reward again.
    if (_showing && _showingRewarded && !_rewardSent) {
        _remaining = std::max(0.0f, _remaining - static_cast<float>(dt));
        if (_remaining <= 0) {
            _rewardSent = true;
            auto ad = _showing;
            Schedule(MainNow(), [ad] {
                // Tested at delivery, not when queued, so an ad destroyed in between gives no
                // reward.
                if (!ad->destroyed) ad->RaiseReward(Ads::Reward{"reward", 1});
            });
        }
        RefreshOverlayText();
    }

    if constexpr (!Platform::Threads::kAvailable) {
        // No worker: what is due is delivered here, in the frame that reaches it, as the
        // lockstep mode has the worker do.
        std::unique_lock<std::mutex> lock(_mutex);
        // Also delivers what the listeners themselves queue for the current moment. The return
        // below skips the lockstep wait, which no worker would ever end.
        while (!_stop && DeliverOneDue(lock)) {
        }
        return;
    }
    if (_options.mode == Mode::Lockstep) {
        std::unique_lock<std::mutex> lock(_mutex);
        // Waits until nothing due is queued or running, so a caller finds the effects of a tick
        // complete when it returns. A listener that waits for the main thread would hang here.
        _idle.wait(lock, [this] {
            if (_stop) return true;
            if (_delivering) return false;
            return _jobs.empty() || _jobs.begin()->first.first > _now;
        });
    }
}

void LocalAdsService::EnsureDriver() {
    // Without a world there is nothing to attach to and the clock stands still; this is called
    // again at each create, load and show, so the driver appears once a world exists.
    if (_driver.Get() || !World::HasCurrent()) return;
    GameObject* host = World::Current().PersistentScene().CreateObject("LocalAdsDriver");
    auto* driver = host->AddComponent<LocalAdsDriver>();
    driver->service = weak_from_this();
    _driver = Ref<Component>(driver);
}

void LocalAdsDriver::Update() {
    if (auto s = service.lock()) s->Tick(Time::RealtimeSinceStartup());
}

double LocalAdsDriver::UpdateDueIn() const {
    const auto s = service.lock();
    return s ? s->NextDueIn() : std::numeric_limits<double>::infinity();
}

// How long the driver may go without an Update: 0 while an ad shows, since its countdown needs the
// frames, or while a notice runs; otherwise the time to the earliest job. Due at 11.5 with the
// clock at 10.0 gives 1.5; an empty queue gives infinity.
double LocalAdsService::NextDueIn() const {
    std::unique_lock<std::mutex> lock(_mutex);
    if (_showing || _delivering) return 0;
    if (_jobs.empty()) return std::numeric_limits<double>::infinity();
    return std::max(0.0, _jobs.begin()->first.first - _now);
}

// ---------------------------------------------------------------- IAdsService
void LocalAdsService::Initialize(std::function<void(const Ads::InitializationStatus&)> onComplete) {
    EnsureDriver();
    if (!onComplete) return;
    char text[96];
    std::snprintf(text, sizeof text, "local ad stand-in ready, %.0f%% of loads fail",
                  _options.failRate * 100);
    Ads::InitializationStatus status{text};
    // Queued like any other notice, so onComplete runs on the worker, or in a later Tick without
    // threads, and not inside this call.
    Schedule(MainNow(), [onComplete, status] { onComplete(status); });
}

Ads::AdSize LocalAdsService::AdaptiveBannerSize(int widthPixels) {
    const int w = std::max(1, widthPixels);
    // Roughly what adaptive banners get: an eighth of the width, within bounds, and never more
    // than about a seventh of the screen's height (a wide desktop window is not a tablet).
    const int byWidth = std::clamp(static_cast<int>(std::lround(w / 8.0)), 50, 150);
    const int screenHeight = Platform::Camera::ScreenHeight();
    // The cap wins over the width but is itself at least 50. A width of 1920 gives 240, clamped to
    // 150; on a screen 720 high the cap is 108, so the banner is 108 high.
    const int cap = std::max(50, static_cast<int>(std::lround(screenHeight * 0.15)));
    return {w, std::min(byWidth, cap)};
}

std::shared_ptr<Ads::IBannerView> LocalAdsService::CreateBanner(const std::string& unitId, Ads::AdSize size,
                                                                Ads::AdPosition) {
    EnsureDriver();
    auto ad = MakeAd<LocalBanner>(shared_from_this(), kBanner, unitId);
    ad->heightWhenLoaded = static_cast<float>(size.height);
    return ad;
}

std::shared_ptr<Ads::IInterstitialAd> LocalAdsService::CreateInterstitial(const std::string& unitId) {
    EnsureDriver();
    return MakeAd<LocalInterstitial>(shared_from_this(), kInterstitial, unitId);
}

std::shared_ptr<Ads::IRewardedAd> LocalAdsService::CreateRewarded(const std::string& unitId) {
    EnsureDriver();
    return MakeAd<LocalRewarded>(shared_from_this(), kReward, unitId);
}

void LocalAdsService::StartLoad(const std::shared_ptr<AdCore>& ad) {
    EnsureDriver();
    // A repeated request is ignored and not counted: an ad has at most one load under way, and a
    // loaded one must be used up by Show before it loads again.
    if (ad->destroyed || ad->loading || ad->loaded) return;
    ad->loading = true;
    ++_loads[ad->kind];
    // Chance is drawn here, on the main thread, from the shared seeded source.
    const double seconds = Random::Range(_options.minLoadSeconds, _options.maxLoadSeconds);
    // Drawn after the delay, and whether or not the ad survives, so a given seed yields the same
    // sequence. At a rate of 0.1 a draw of 0.07 fails and 0.4 succeeds.
    const bool fails = Random::Value() < _options.failRate;
    Schedule(MainNow() + seconds, [ad, fails] {
        // Cleared before any notice goes out, because StartLoad ignores an ad that is still
        // loading and a failure listener may want to retry at once.
        ad->loading = false;
        if (ad->destroyed) return;
        if (fails) {
            ad->RaiseFailedToLoad(Ads::AdError{3, "No fill"});
            return;
        }
        // Height and loaded are set before the notice, so a listener that asks for either gets the
        // new value.
        ad->height = ad->heightWhenLoaded;
        ad->loaded = true;
        ad->RaiseLoaded();
    });
}

// Checks the reasons for refusal in order and reports the first through the queue. Otherwise it
// makes this ad the one on show, and it stays so until CloseShowing.
void LocalAdsService::StartShow(const std::shared_ptr<AdCore>& ad) {
    EnsureDriver();
    const double now = MainNow();
    const char* reason = nullptr;
    if (ad->destroyed)
        reason = "The ad was destroyed";
    else if (!ad->loaded)
        reason = "The ad is not ready";
    else if (_showing)
        reason = "Another ad is showing";
    else if (_options.showFailRate > 0 && Random::Value() < _options.showFailRate)
        reason = "The ad could not be shown";
    if (reason) {
        // A show that fails uses the ad up, as the real client's does.
        ad->loaded = false;
        Ads::AdError error{1, reason};
        Schedule(now, [ad, error] { ad->RaiseFailedToShow(error); });
        return;
    }
    ad->loaded = false;
    _showing = ad;
    _showingRewarded = ad->kind == kReward;
    _rewardSent = false;
    // The reward state has to be set before the overlay is built, because BuildOverlay writes the
    // first countdown text from it.
    _remaining = _showingRewarded ? _options.rewardSeconds : 0;
    BuildOverlay(_showingRewarded);
    CaptureKeys(true);
    Schedule(now, [ad] {
        ad->RaiseOpening();
        ad->RaisePaid(Ads::AdValue{1200, "USD"});
    });
}

// Ends the ad on show; a second call finds none and does nothing. The closed notice is queued
// after the opening and any reward already earned, so listeners hear of it last.
void LocalAdsService::CloseShowing() {
    if (!_showing) return;
    auto ad = std::move(_showing);
    _showing.reset();
    _showingRewarded = false;
    _remaining = 0;
    DestroyOverlay();
    CaptureKeys(false);
    Schedule(MainNow(), [ad] { ad->RaiseClosed(); });
}

void LocalAdsService::CaptureKeys(bool capture) {
    // Acts only on a change, so a service that has captured nothing does not remove a handler set
    // by someone else.
    if (capture == _capturingKeys) return;
    _capturingKeys = capture;
    if (!capture) {
        Input::SetKeyCapture(nullptr);
        return;
    }
    // The game behind the advertisement sees no key while it shows: the back key would open
    // the quit confirmation under it.
    std::weak_ptr<LocalAdsService> weak = weak_from_this();
    // Holds the service weakly, so a handler left in place neither keeps it alive nor takes keys
    // once it is gone.
    Input::SetKeyCapture([weak](Key) {
        auto s = weak.lock();
        return s && s->Showing();
    });
}

// ---------------------------------------------------------------- overlay
void LocalAdsService::BuildOverlay(bool rewarded) {
    DestroyOverlay();
    // Without a world the ad still counts as showing and raises its notices, but there is no
    // button, so CloseShowing has to be called from code.
    if (!World::HasCurrent()) return;
    GameObject* root = World::Current().PersistentScene().CreateObject("LocalAdOverlay");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 30000;  // above every popup and toast

    GameObject* shade = root->CreateChild("Shade");
    shade->AddComponent<RectTransform>()->Stretch();
    auto* shadeImage = shade->AddComponent<Image>();
    shadeImage->sprite = Sprite{Art::kWhite};
    // Opaque: it stands for an advertisement that fills the screen. A raycast target, so it
    // swallows taps too.
    shadeImage->color = Color{0.06f, 0.07f, 0.12f, 1};

    GameObject* title = root->CreateChild("Title");
    auto* titleRect = title->AddComponent<RectTransform>();
    titleRect->anchorMin = {0, 0.55f};
    titleRect->anchorMax = {1, 0.7f};
    titleRect->sizeDelta = {0, 0};
    auto* titleText = title->AddComponent<Text>();
    titleText->text = rewarded ? "Rewarded advertisement" : "Advertisement";
    titleText->fontSize = 48;

    GameObject* countdown = root->CreateChild("Countdown");
    auto* countdownRect = countdown->AddComponent<RectTransform>();
    countdownRect->anchorMin = {0, 0.42f};
    countdownRect->anchorMax = {1, 0.52f};
    countdownRect->sizeDelta = {0, 0};
    auto* countdownText = countdown->AddComponent<Text>();
    countdownText->fontSize = 40;
    countdownText->color = Color{1, 0.85f, 0.35f, 1};
    _countdownText = countdownText;

    GameObject* close = root->CreateChild("close");
    auto* closeRect = close->AddComponent<RectTransform>();
    closeRect->anchorMin = closeRect->anchorMax = {1, 1};
    closeRect->pivot = {1, 1};
    closeRect->anchoredPosition = {-24, -24};
    closeRect->sizeDelta = {160, 80};
    auto* closeImage = close->AddComponent<Image>();
    closeImage->sprite = Sprite{Art::kButtonGrey};
    closeImage->type = ImageType::Sliced;
    auto* button = close->AddComponent<Button>();
    std::weak_ptr<LocalAdsService> weak = weak_from_this();
    // Weak, so the button in the scene does not keep the service alive.
    button->onClick.AddListener(std::function<void()>([weak] {
        if (auto s = weak.lock()) s->CloseShowing();
    }));
    _closeButton = button;
    GameObject* label = close->CreateChild("Label");
    label->AddComponent<RectTransform>()->Stretch();
    auto* labelText = label->AddComponent<Text>();
    labelText->text = "close";
    labelText->fontSize = 34;

    _overlay = root;
    RefreshOverlayText();
}

void LocalAdsService::RefreshOverlayText() {
    Text* t = _countdownText.Get();
    if (!t) return;
    if (!_showingRewarded)
        t->text = "";
    else if (_rewardSent)
        t->text = "Reward earned";
    else
        t->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(_remaining)));
}

void LocalAdsService::DestroyOverlay() {
    if (GameObject* o = _overlay.Get()) {
        // Gone from input at once; the object itself goes at the end of the frame.
        o->SetActive(false);
        Platform::Destroy(o);
    }
    // Cleared at once, so RefreshOverlayText does not write to a text on its way out.
    _overlay.Reset();
    _countdownText.Reset();
    _closeButton.Reset();
}

// ---------------------------------------------------------------- command line
bool TakeStandinOptions(std::vector<std::string>& args, std::string& error) {
    // Removes each option with its value and leaves the index where it is, since the next argument
    // has moved into that place. {"a", "--ads-fail-rate", "0.3", "b"} becomes {"a", "b"}; if the
    // option is repeated, the last value holds.
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] != "--ads-fail-rate") {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "--ads-fail-rate wants a share between 0 and 1";
            return false;
        }
        double rate = 0;
        if (!LocalAdsService::ParseFailRate(args[i + 1], rate, error)) return false;
        // Changes only the default, so it has to run before InstallWhereMissing creates the
        // service.
        LocalAdsService::SetDefaultFailRate(rate);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    return true;
}

std::string StandinUsage() {
    return "  --ads-fail-rate R  share of ad loads the local ad provider fails, 0 to 1 (default 0.1)\n";
}

}  // namespace Services::Standins
