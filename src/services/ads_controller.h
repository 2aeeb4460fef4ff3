#pragma once
// The game's ad policy over the ad manager, and the reusable "watch an advertisement" button.
//  - No banner and no interstitial is ever shown to the player; the places in the game flow
//    that would show an interstitial carry on at once.
//  - Rewarded advertisements are offered whenever one is loaded.
#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "services/ads_manager.h"

namespace AdsManager {

class AdsController : public Platform::DataAsset {
  public:
    Platform::Ref<AdsManager> adsManager;

    // Starts the ad manager and makes sure the banner stays hidden. Reached through a
    // start-up event at design time.
    void Init();
    // Runs callBack at once (when given); no interstitial is shown.
    void ShowInterstitial(const Action& callBack);
    bool IsRewardReady() const;
    // Game time in seconds since the start of the run.
    float GetTime() const;
};

// Offers a reward for watching an advertisement: switches between its ready and not-ready
// looks as rewarded advertisements load, and on press shows one, forwarding the outcome to
// slots wired at design time (open; success if earned; 0.2 s after the close, cancel when
// nothing was earned, then closed; or only failed-open when nothing could be shown).
class ButtonReward : public Platform::Component {
    TM_COMPONENT(ButtonReward)
  public:
    Platform::Ref<AdsManager> adsManager;
    Platform::EventSlot<> onRewardNotReady;
    Platform::EventSlot<> onRewardReady;
    Platform::EventSlot<> onRewardOpen;
    Platform::EventSlot<> onRewardFailedOpen;
    Platform::EventSlot<> onRewardClosed;
    Platform::EventSlot<> onRewardSuccess;
    Platform::EventSlot<> onRewardCancel;

    void OnEnable() override;
    void OnDisable() override;
    // The press handler (wire the button's onClick to it).
    void ShowReward();
    void CheckAndProcessRewardLoaded();

  private:
    Platform::Subscription _subscription;
};

}  // namespace AdsManager
