#pragma once
// The game's one door to the ad network: one banner, one interstitial and one rewarded
// advertisement, each created, loaded, shown and replaced here.
//  - Every request goes through one delay queue that issues at most one request a second,
//    so a burst of reloads (start-up, several failures at once) never piles up.
//  - A failed load is retried after a per-format delay: 4 s, doubling up to 32 s, never reset
//    during a run.
//  - Notices of the network arrive on its threads; each is handed to the main thread first.
//    The end of a rewarded showing is judged 0.2 s after it closes, so a reward notice that
//    comes just after the close still counts.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ads_service.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"

namespace AdsManager {

using Action = std::function<void()>;

// What popups and views depend on.
class IAdsManager {
  public:
    virtual ~IAdsManager() = default;
    // Shows a rewarded advertisement. The caller sees: open; success (if earned); then, 0.2 s
    // after the close, cancel (only when nothing was earned) followed by close. When nothing
    // can be shown, only failed-to-open, at once. Each callback is called only when given.
    virtual void ShowReward(Action callBackRewardOpen, Action callBackRewardFailedToOpen,
                            Action callBackRewardClose, Action callBackRewardCancel,
                            Action callBackRewardSuccess) = 0;
    // The banner's height in pixels, also while hidden; 0 while there is no banner.
    virtual float GetBannerHeightInPixels() = 0;
    // The room to keep for the banner at the bottom of the screen, in pixels: known before any
    // banner has loaded (an adaptive banner's size follows from the screen's width), so a layout
    // made at once never has to move when the banner arrives. Without that knowledge, the height.
    virtual float GetBannerRoomInPixels() { return GetBannerHeightInPixels(); }

    // A rewarded advertisement opened (before the caller's open callback).
    Platform::Event<> OnRewardOpen;
};

class AdsManager : public Platform::DataAsset, public IAdsManager {
  public:
    // Off: Init does nothing and no advertisement is ever requested.
    bool enableAds = true;
    int bannerPosition = static_cast<int>(Platform::Ads::AdPosition::Bottom);
    std::string androidBannerId;
    std::string androidInterstitialId;
    std::string androidRewardId;

    // A rewarded advertisement finished loading.
    Platform::Event<> OnRewardLoaded;
    // The banner was tapped, or a rewarded advertisement reported a paid impression.
    Platform::Event<> OnAdsClicked;

    static constexpr const char* kBanner = "Banner";
    static constexpr const char* kInterstitial = "Interstitial";
    static constexpr const char* kReward = "Reward";

    const std::string& BannerId() const { return androidBannerId; }
    const std::string& InterstitialId() const { return androidInterstitialId; }
    const std::string& RewardId() const { return androidRewardId; }

    // Starts the network client and queues the banner, interstitial and rewarded requests.
    void Init();
    bool InterstitialReady() const;
    bool RewardVideoReady() const;
    void ShowBanner();
    void HideBanner();
    bool BannerShowing() const { return _bannerShowing; }
    float GetBannerHeightInPixels() override;
    // The loaded banner's height, or the adaptive size for the current screen width until one
    // has loaded; 0 with advertisements off.
    float GetBannerRoomInPixels() override;
    // Shows a loaded interstitial; without one nothing happens and neither callback is called.
    void ShowInterstitial(Action callBackOpen, Action callBackClose);
    void ShowReward(Action callBackRewardOpen, Action callBackRewardFailedToOpen, Action callBackRewardClose,
                    Action callBackRewardCancel, Action callBackRewardSuccess) override;

    Platform::Ads::AdRequest CreateRequest() const { return {}; }
    void AddToDelayQueue(Action requestAction);
    float GetDelayTime(const std::string& key);
    void IncreaseDelayTime(const std::string& key);
    void ReloadAdsOnFailed(const std::string& key, Action method);
    void RequestBanner();
    void RequestInterstitial();
    void RequestReward();
    // Runs callBack (when given) after `time` seconds of game time.
    void InvokeDelay(float time, Action callBack);

    // Requests waiting in the delay queue (for diagnostics and tests).
    std::size_t QueuedRequests() const { return _queueDelayAction ? _queueDelayAction->size() : 0; }

  private:
    Platform::Task IeUpdateQueueDelayAction();
    Platform::Task IeInvokeDelay(float time, Action callBack);
    // Hands a notice to the main thread; it is dropped there if this manager is gone or the
    // advertisement it came from was detached in the meantime.
    Action OnMain(const std::shared_ptr<bool>& attached, Action handler);
    void DetachReward();
    void OnRewardFailedToShow();

    std::unique_ptr<std::deque<Action>> _queueDelayAction;
    Platform::Signal _queued;  // raised when a request joins the queue
    Platform::Ref<Platform::Component> _queueHost;
    std::map<std::string, float> _dictionaryDelayTime;
    std::shared_ptr<Platform::Ads::IBannerView> _bannerView;
    std::shared_ptr<bool> _bannerAttached;
    bool _bannerShowing = false;
    std::shared_ptr<Platform::Ads::IInterstitialAd> _interstitialAd;
    std::shared_ptr<bool> _interstitialAttached;
    Action _callBackOpenInterstitial;
    Action _callBackCloseInterstitial;
    std::shared_ptr<Platform::Ads::IRewardedAd> _rewardedAd;
    std::shared_ptr<bool> _rewardAttached;
    bool _gotReward = false;
    // From a showing's start until its close has decided between success and cancel.
    bool _rewardOutcomeOpen = false;
    Action _callBackRewardOpen;
    Action _callBackRewardFailedToOpen;
    Action _callBackRewardClose;
    Action _callBackRewardCancel;
    Action _callBackRewardSuccess;
    bool _initialized = false;
};

}  // namespace AdsManager
