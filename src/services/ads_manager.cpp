#include "services/ads_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/main_thread.h"
#include "platform/time.h"

namespace AdsManager {

namespace Ads = Platform::Ads;

namespace {
// Runs `handler` on the main thread during the next drain of the hand-off queue. The
// notice itself may be raised on any thread: nothing here touches game state before that.
void PostChecked(Platform::WeakRef self, std::shared_ptr<bool> attached, Action handler) {
    Platform::MainThreadQueue::Post(
        [self = std::move(self), attached = std::move(attached), handler = std::move(handler)] {
            // Both tests run at drain time, not when the notice is raised, since either answer can
            // change in between. The manager is tested first because the handlers capture a raw
            // this pointer. A null flag means the notice belongs to no particular advertisement.
            if (!self.Alive()) return;
            if (attached && !*attached) return;
            handler();
        });
}

void Call(const Action& a) {
    if (a) a();
}
}  // namespace

// The returned action keeps its own copy of the handler and copies it again for each post, so a
// notice may be raised repeatedly and the handler outlives the advertisement that raised it.
Action AdsManager::OnMain(const std::shared_ptr<bool>& attached, Action handler) {
    Platform::WeakRef self(this);
    return [self, attached, handler = std::move(handler)] { PostChecked(self, attached, handler); };
}

// ---------------------------------------------------------------- start and readiness
void AdsManager::Init() {
    if (!enableAds) return;
    if (_initialized) {
        // A second start would queue a second set of requests and double every reload.
        Platform::Log::Warning("AdsManager is already initialized");
        return;
    }
    _initialized = true;
    Platform::MainThreadDispatcher::Instance();
    Platform::WeakRef self(this);
    Ads::AdsService::Get().Initialize([self](const Ads::InitializationStatus& status) {
        // The text is copied here because status is only a reference, while the log line is
        // written in a later drain.
        const std::string text = status.description;
        PostChecked(self, nullptr, [text] { Platform::Log::Info("Ads service initialized: {0}", text); });
    });
    // The queue is first in, first out with a one-second wait after each step, so the interstitial
    // request runs about 1 s after the banner's and the rewarded one about 2 s after it.
    AddToDelayQueue([this] { RequestBanner(); });
    AddToDelayQueue([this] { RequestInterstitial(); });
    AddToDelayQueue([this] { RequestReward(); });
}

bool AdsManager::InterstitialReady() const {
    return _interstitialAd && _interstitialAd->IsLoaded();
}
bool AdsManager::RewardVideoReady() const {
    return _rewardedAd && _rewardedAd->IsLoaded();
}

// ---------------------------------------------------------------- banner
void AdsManager::ShowBanner() {
    if (_bannerShowing) return;
    if (_bannerView) _bannerView->Show();
    // The flag is set even without a view. It records the wish to show, and RequestBanner leaves
    // the next banner visible because of it.
    _bannerShowing = true;
}

void AdsManager::HideBanner() {
    if (!_bannerShowing) return;
    if (_bannerView) _bannerView->Hide();
    _bannerShowing = false;
}

float AdsManager::GetBannerHeightInPixels() {
    return _bannerView ? _bannerView->GetHeightInPixels() : 0.0f;
}

float AdsManager::GetBannerRoomInPixels() {
    if (!enableAds) return 0;
    // A view that reports no height yet falls through to the adaptive size; max below keeps a
    // negative size from becoming negative room.
    if (const float loaded = GetBannerHeightInPixels(); loaded > 0) return loaded;
    const int width = Platform::Camera::ScreenWidth();
    return static_cast<float>(std::max(0, Ads::AdsService::Get().AdaptiveBannerSize(width).height));
}

void AdsManager::RequestBanner() {
    if (_bannerView) {
        // DetachAll stops further notices, but one already posted to the main thread would still
        // run. Clearing the shared flag drops that one too, so an old failure cannot trigger a
        // reload of the new banner.
        if (_bannerAttached) *_bannerAttached = false;
        _bannerView->DetachAll();
        _bannerView->Destroy();
        _bannerView.reset();
    }
    Ads::IAdsService& service = Ads::AdsService::Get();
    const Ads::AdSize size = service.AdaptiveBannerSize(Platform::Camera::ScreenWidth());
    _bannerView = service.CreateBanner(androidBannerId, size, static_cast<Ads::AdPosition>(bannerPosition));
    if (!_bannerView) return;
    // Each banner gets a new flag. Handlers of the previous one hold the old flag, which stays
    // false, so replacing the pointer cannot revive them.
    _bannerAttached = std::make_shared<bool>(true);
    _bannerView->OnAdOpening.Add(OnMain(_bannerAttached, [this] { OnAdsClicked.Invoke(); }));
    _bannerView->OnAdFailedToLoad.Add([post = OnMain(_bannerAttached, [this] {
                                           ReloadAdsOnFailed(kBanner, [this] { RequestBanner(); });
                                       })](const Ads::AdError&) { post(); });
    // Loading starts after the handlers are attached, so no notice of this load can be missed.
    _bannerView->LoadAd(CreateRequest());
    // A banner is visible only after ShowBanner.
    if (!_bannerShowing) _bannerView->Hide();
}

// ---------------------------------------------------------------- interstitial
void AdsManager::ShowInterstitial(Action callBackOpen, Action callBackClose) {
    // Returning before the assignments leaves the callbacks of an earlier showing in place when
    // this call is refused.
    if (!InterstitialReady()) return;
    _callBackOpenInterstitial = std::move(callBackOpen);
    _callBackCloseInterstitial = std::move(callBackClose);
    _interstitialAd->Show();
}

void AdsManager::RequestInterstitial() {
    if (_interstitialAd) {
        if (_interstitialAttached) *_interstitialAttached = false;
        _interstitialAd->DetachAll();
        _interstitialAd->Destroy();
        _interstitialAd.reset();
    }
    _interstitialAd = Ads::AdsService::Get().CreateInterstitial(androidInterstitialId);
    if (!_interstitialAd) return;
    _interstitialAttached = std::make_shared<bool>(true);
    _interstitialAd->OnAdClosed.Add(OnMain(_interstitialAttached, [this] {
        // Copy first: the new request replaces the advertisement whose notice this is.
        Action close = _callBackCloseInterstitial;
        RequestInterstitial();
        Call(close);
    }));
    _interstitialAd->OnAdOpening.Add(
        OnMain(_interstitialAttached, [this] { Call(_callBackOpenInterstitial); }));
    _interstitialAd->OnAdFailedToLoad.Add([post = OnMain(_interstitialAttached, [this] {
                                               ReloadAdsOnFailed(kInterstitial,
                                                                 [this] { RequestInterstitial(); });
                                           })](const Ads::AdError&) { post(); });
    _interstitialAd->LoadAd(CreateRequest());
}

// ---------------------------------------------------------------- rewarded
void AdsManager::ShowReward(Action callBackRewardOpen, Action callBackRewardFailedToOpen,
                            Action callBackRewardClose, Action callBackRewardCancel,
                            Action callBackRewardSuccess) {
    if (!RewardVideoReady()) {
        Call(callBackRewardFailedToOpen);
        return;
    }
    _callBackRewardOpen = std::move(callBackRewardOpen);
    _callBackRewardFailedToOpen = std::move(callBackRewardFailedToOpen);
    _callBackRewardClose = std::move(callBackRewardClose);
    _callBackRewardCancel = std::move(callBackRewardCancel);
    _callBackRewardSuccess = std::move(callBackRewardSuccess);
    _gotReward = false;
    _rewardOutcomeOpen = true;
    _rewardedAd->Show();
}

// Covers both kinds of late notice: the flag stops those already posted, DetachAll those not yet
// raised.
void AdsManager::DetachReward() {
    if (_rewardAttached) *_rewardAttached = false;
    if (_rewardedAd) _rewardedAd->DetachAll();
}

void AdsManager::RequestReward() {
    // The previous advertisement is dropped, not destroyed; it must not reach the new
    // showing's callbacks, so its notices are cut off first.
    DetachReward();
    _rewardedAd = Ads::AdsService::Get().CreateRewarded(androidRewardId);
    if (!_rewardedAd) return;
    auto attached = std::make_shared<bool>(true);
    _rewardAttached = attached;
    Ads::IRewardedAd& ad = *_rewardedAd;

    ad.OnAdClosed.Add(OnMain(attached, [this] {
        InvokeDelay(0.2f, [this] {
            // The outcome is decided here, once: a reward notice that turns up later (a slow
            // hand-off, or a provider that reports after its close) must not pay a showing
            // already told it was cancelled.
            _rewardOutcomeOpen = false;
            Action cancel = std::exchange(_callBackRewardCancel, nullptr);
            Action close = std::exchange(_callBackRewardClose, nullptr);
            _callBackRewardSuccess = nullptr;
            _callBackRewardOpen = nullptr;
            _callBackRewardFailedToOpen = nullptr;
            if (!_gotReward) Call(cancel);
            Call(close);
            AddToDelayQueue([this] { RequestReward(); });
        });
    }));
    ad.OnAdFailedToLoad.Add([post = OnMain(attached, [this] {
                                 ReloadAdsOnFailed(kReward, [this] { RequestReward(); });
                             })](const Ads::AdError&) { post(); });
    ad.OnAdFailedToShow.Add(
        [post = OnMain(attached, [this] { OnRewardFailedToShow(); })](const Ads::AdError&) { post(); });
    ad.OnAdOpening.Add(OnMain(attached, [this] {
        OnRewardOpen.Invoke();
        Call(_callBackRewardOpen);
    }));
    // Handed over twice, so it runs a frame after the notices raised with it.
    ad.OnUserEarnedReward.Add([self = Platform::WeakRef(this), attached, this](const Ads::Reward&) {
        PostChecked(self, attached, [self, attached, this] {
            PostChecked(self, attached, [this] {
                if (!_rewardOutcomeOpen) {
                    Platform::Log::Warning(
                        "A reward notice came after the advertisement was closed: nothing paid");
                    return;
                }
                // A provider that reports the reward twice still pays once.
                if (_gotReward) return;
                _gotReward = true;
                Call(_callBackRewardSuccess);
            });
        });
    });
    ad.OnAdLoaded.Add(OnMain(attached, [this] { OnRewardLoaded.Invoke(); }));
    ad.OnPaidEvent.Add(
        [post = OnMain(attached, [this] { OnAdsClicked.Invoke(); })](const Ads::AdValue&) { post(); });
    ad.LoadAd(CreateRequest());
}

void AdsManager::OnRewardFailedToShow() {
    // An advertisement that failed to show is used up. Left in place it would report
    // failed-to-open for every offer for the rest of the run, so it is cut off (a late notice
    // of it cannot pay) and a new one is requested, as after a close.
    Action failed = _callBackRewardFailedToOpen;
    _rewardOutcomeOpen = false;
    DetachReward();
    _rewardedAd.reset();
    _rewardAttached.reset();
    Call(failed);
    AddToDelayQueue([this] { RequestReward(); });
}

// ---------------------------------------------------------------- queue and back-off
void AdsManager::AddToDelayQueue(Action requestAction) {
    if (!_queueDelayAction) _queueDelayAction = std::make_unique<std::deque<Action>>();
    if (!_queueHost) {
        // The queue's task lives on the dispatcher's host, which outlives every scene.
        if (Platform::MainThreadDispatcher* host = Platform::MainThreadDispatcher::Instance()) {
            _queueHost = Platform::Ref<Platform::Component>(host);
            host->StartCoroutine(IeUpdateQueueDelayAction());
        }
    }
    _queueDelayAction->push_back(std::move(requestAction));
    _queued.Raise();
}

Platform::Task AdsManager::IeUpdateQueueDelayAction() {
    const Platform::WeakRef self(this);
    for (;;) {
        if (!self.Alive()) co_return;
        if (!_queueDelayAction->empty()) {
            Action action = std::move(_queueDelayAction->front());
            _queueDelayAction->pop_front();
            Call(action);
        }
        if (!self.Alive()) co_return;
        if (_queueDelayAction->empty()) {
            // An empty queue sleeps until something is queued, then keeps its one-second beat
            // (the time since the last pass, rounded up), so requests go out as they always did.
            const double lastPass = Platform::Time::GameTime();
            co_await Platform::WaitFor(_queued);
            if (!self.Alive()) co_return;
            const double since = Platform::Time::GameTime() - lastPass;
            co_await Platform::WaitSeconds(std::ceil(since) - since);
            continue;
        }
        co_await Platform::WaitSeconds(1.0);
    }
}

float AdsManager::GetDelayTime(const std::string& key) {
    auto it = _dictionaryDelayTime.find(key);
    if (it != _dictionaryDelayTime.end()) return it->second;
    _dictionaryDelayTime[key] = 4.0f;
    return 4.0f;
}

void AdsManager::IncreaseDelayTime(const std::string& key) {
    const float d = GetDelayTime(key);
    // The delays run 4, 8, 16, 32: 16 is below 30 and doubles to 32, which then fails the test and
    // stays.
    if (d < 30.0f) _dictionaryDelayTime[key] = d * 2.0f;
}

void AdsManager::ReloadAdsOnFailed(const std::string& key, Action method) {
    // The delay is read before it is raised, so the first failure waits 4 s and the second 8 s.
    // The request then joins the queue and may wait longer behind others.
    const float d = GetDelayTime(key);
    InvokeDelay(d, [this, method = std::move(method)] { AddToDelayQueue(method); });
    IncreaseDelayTime(key);
}

void AdsManager::InvokeDelay(float time, Action callBack) {
    Platform::MainThreadDispatcher* host = Platform::MainThreadDispatcher::Instance();
    // Without a host the callback is dropped, not run at once.
    if (!host) return;
    host->StartCoroutine(IeInvokeDelay(time, std::move(callBack)));
}

// The callback is taken by value so that it lives in the coroutine frame; the caller has long
// returned when the wait ends.
Platform::Task AdsManager::IeInvokeDelay(float time, Action callBack) {
    const Platform::WeakRef self(this);
    co_await Platform::WaitSeconds(time);
    if (self.Alive()) Call(callBack);
}

}  // namespace AdsManager
