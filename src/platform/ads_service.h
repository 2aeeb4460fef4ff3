#pragma once
// The ad network client the game's ad manager talks to: banners, interstitials and rewarded
// advertisements, each created with a unit id, loaded with a request and shown; they report
// back through notices. Notices may be raised on a thread of the client's own, so whoever
// listens must hand them to the main thread before touching game state.
//
// Calls into the client (create, load, show, hide, destroy) are made on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Platform {
class Button;
}

namespace Platform::Ads {

// A list of handlers that any thread may raise and the main thread may clear. Raising copies
// the handlers under the lock and calls them outside it, so a handler may clear the list.
template <typename... Args>
class Notice {
  public:
    using Handler = std::function<void(Args...)>;

    void Add(Handler h) {
        if (!h) return;
        std::lock_guard<std::mutex> lock(_mutex);
        _handlers.push_back(std::move(h));
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(_mutex);
        _handlers.clear();
    }
    bool Empty() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _handlers.empty();
    }
    void Raise(Args... args) const {
        std::vector<Handler> snapshot;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            snapshot = _handlers;
        }
        for (auto& h : snapshot) h(args...);
    }

  private:
    mutable std::mutex _mutex;
    std::vector<Handler> _handlers;
};

// A plain request: no targeting, no extras.
struct AdRequest {};

struct AdSize {
    int width = 320;
    int height = 50;
};

// Where a banner is docked (the ad manager's bannerPosition holds one of these as an int).
enum class AdPosition : int {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

struct AdError {
    int code = 0;
    std::string message;
};

// What an impression earned (a paid-impression notice).
struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode;
};

struct Reward {
    std::string type;
    double amount = 0;
};

struct InitializationStatus {
    std::string description;
};

class IBannerView {
  public:
    virtual ~IBannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    // 0 until the banner has loaded; reported whether or not it is visible.
    virtual float GetHeightInPixels() const = 0;

    Notice<> OnAdLoaded;
    Notice<AdError> OnAdFailedToLoad;
    // The player tapped the banner and its landing page opens.
    Notice<> OnAdOpening;
    Notice<> OnAdClosed;

    void DetachAll() {
        OnAdLoaded.Clear();
        OnAdFailedToLoad.Clear();
        OnAdOpening.Clear();
        OnAdClosed.Clear();
    }
};

// What interstitial and rewarded advertisements share: loaded once, shown full screen once.
class IFullScreenAd {
  public:
    virtual ~IFullScreenAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    Notice<> OnAdLoaded;
    Notice<AdError> OnAdFailedToLoad;
    Notice<AdError> OnAdFailedToShow;
    Notice<> OnAdOpening;
    Notice<> OnAdClosed;
    Notice<AdValue> OnPaidEvent;

    virtual void DetachAll() {
        OnAdLoaded.Clear();
        OnAdFailedToLoad.Clear();
        OnAdFailedToShow.Clear();
        OnAdOpening.Clear();
        OnAdClosed.Clear();
        OnPaidEvent.Clear();
    }
};

class IInterstitialAd : public IFullScreenAd {};

class IRewardedAd : public IFullScreenAd {
  public:
    Notice<Reward> OnUserEarnedReward;

    void DetachAll() override {
        IFullScreenAd::DetachAll();
        OnUserEarnedReward.Clear();
    }
};

class IAdsService {
  public:
    virtual ~IAdsService() = default;
    // Starts the client; onComplete may be called on any thread.
    virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
    // The adaptive banner size anchored for the current orientation at this width in pixels.
    virtual AdSize AdaptiveBannerSize(int widthPixels) = 0;
    virtual std::shared_ptr<IBannerView> CreateBanner(const std::string& unitId, AdSize size,
                                                      AdPosition position) = 0;
    virtual std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<IRewardedAd> CreateRewarded(const std::string& unitId) = 0;

    // A full-screen advertisement the client draws with the game's own interface can be pressed
    // by a scripted player: whether one shows, the seconds before a rewarded one pays, and its
    // close button. A client whose advertisements the game cannot see answers nothing.
    virtual bool Showing() const { return false; }
    virtual float RemainingSeconds() const { return 0; }
    virtual Button* CloseButton() const { return nullptr; }
};

// The client the game uses, installed by the game (the platform knows no ad network). Until one
// is set, Get logs a warning once and answers with a client whose advertisements never load.
class AdsService {
  public:
    static IAdsService& Get();
    static std::shared_ptr<IAdsService> Shared();
    // Null uninstalls the client.
    static void Set(std::shared_ptr<IAdsService> service);
    // Whether a client was set (the never-loading fallback does not count).
    static bool Installed();
};

}  // namespace Platform::Ads
