/*
 * Turns the ad manager's state and callbacks into answers for game code and events for a reward
 * button. While enabled, the button holds a subscription to the manager's loaded notice, and each
 * notice re-reads readiness instead of trusting the notice itself. A press passes five callbacks
 * down, and the manager decides which of them fire and when.
 */
#include "services/ads_controller.h"

#include "platform/log.h"
#include "platform/time.h"
#include "platform/wiring.h"

namespace AdsManager {

// ---------------------------------------------------------------- AdsController
void AdsController::Init() {
    AdsManager* ads = adsManager.Get();
    if (!ads) {
        Platform::MissingReference(nullptr, "adsManager");
        return;
    }
    ads->Init();
    // The banner request queued by Init runs later and reads the showing flag cleared here, so the
    // new banner starts hidden.
    ads->HideBanner();
}

void AdsController::ShowInterstitial(const Action& callBack) {
    if (callBack) callBack();
}

bool AdsController::IsRewardReady() const {
    const AdsManager* ads = adsManager.Get();
    return ads && ads->RewardVideoReady();
}

float AdsController::GetTime() const {
    return static_cast<float>(Platform::Time::GameTime());
}

// ---------------------------------------------------------------- ButtonReward
void ButtonReward::OnEnable() {
    _subscription.Reset();
    // An advertisement loaded before this enable raises no further notice, so the look is set now.
    CheckAndProcessRewardLoaded();
    AdsManager* ads = adsManager.Get();
    if (!ads) return;
    _subscription = ads->OnRewardLoaded.SubscribeScoped(this, [this] { CheckAndProcessRewardLoaded(); });
}

void ButtonReward::OnDisable() {
    _subscription.Reset();
}

void ButtonReward::CheckAndProcessRewardLoaded() {
    const AdsManager* ads = adsManager.Get();
    // A missing manager counts as not ready.
    if (ads && ads->RewardVideoReady())
        onRewardReady.Invoke();
    else
        onRewardNotReady.Invoke();
}

void ButtonReward::ShowReward() {
    // The outcome may come after the popup holding this button is gone: reach the slots
    // through a weak reference.
    const Platform::WeakRef self(this);
    // Takes a pointer to member, so the slot is looked up on the live button only when the
    // callback runs.
    auto forward = [self](Platform::EventSlot<> ButtonReward::*slot) -> Action {
        return [self, slot] {
            if (auto* button = static_cast<ButtonReward*>(self.Get())) (button->*slot).Invoke();
        };
    };
    AdsManager* ads = adsManager.Get();
    if (!ads) {
        // The player still hears that nothing could be shown.
        Platform::MissingReference(this, "adsManager");
        onRewardFailedOpen.Invoke();
        return;
    }
    ads->ShowReward(forward(&ButtonReward::onRewardOpen), forward(&ButtonReward::onRewardFailedOpen),
                    forward(&ButtonReward::onRewardClosed), forward(&ButtonReward::onRewardCancel),
                    forward(&ButtonReward::onRewardSuccess));
}

}  // namespace AdsManager
