#pragma once
// The rewards in a bot run (--autoplay): at the start of a level the bot takes the daily reward
// when it opens and spins the wheel when a free spin is there (and a paid spin after an
// advertisement when the run watches them), as a player would, through the real buttons. For
// pictures it can stop mid-spin, at the wheel's reward and at the daily reward.
#include <string>
#include <vector>

#include "persistence/saved_data_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "rewards/auto_show_daily_reward.h"
#include "rewards/popup_daily_reward.h"
#include "rewards/popup_gift_double.h"
#include "rewards/popup_spin.h"
#include "rewards/popup_time_travel.h"
#include "rewards/spin_schedule.h"
#include "services/ads_manager.h"
#include "shell/autoplay_errands.h"

namespace Rewards {

enum class RewardsStop { None, Spinning, SpinReward, Daily };

struct RewardsAutoplayOptions {
    RewardsStop stopAt = RewardsStop::None;
};
RewardsAutoplayOptions& RewardsAutoplaySettings();

// Takes "--autoplay-stop-at spinning|spin-reward|daily" out of args (other stop moments are the
// puzzle's) and then asks for autoplay with "--autoplay" in their place. False, with error set,
// for a missing value.
bool ExtractRewardsAutoplayOptions(std::vector<std::string>& args, RewardsAutoplayOptions& options,
                                   std::string& error);

// Hides the reward entries on the game screen while the wheel turns.
class HideWhileSpinning : public Platform::Component {
    TM_COMPONENT(HideWhileSpinning)
  public:
    Platform::Ref<Ui::PopupSpin::PopupSpin> popup;
    std::vector<Platform::Ref<Platform::GameObject>> entries;
    void Update() override;
    // The wheel's turn is an animation: frames run while it spins and just after.
    double UpdateDueIn() const override { return kNotDue; }

  private:
    bool _hidden = false;
};

class RewardsAutoplay : public Platform::Component, public Shell::IAutoplayErrand {
    TM_COMPONENT(RewardsAutoplay)
  public:
    RewardsStop stopAt = RewardsStop::None;
    Platform::Ref<Platform::Button> spinEntry;
    Platform::Ref<Platform::Button> spinButton;
    Platform::Ref<Platform::Button> spinClose;
    Platform::Ref<Ui::PopupSpin::PopupSpin> spin;
    Platform::Ref<DataManager::SavedDataIntObject> spinCount;
    Platform::Ref<SpinTimeDataStore> bank;
    Platform::Ref<Ui::PopupDailyReward::PopupDailyReward> daily;
    Platform::Ref<Ui::PopupDailyReward::AutoShowDailyReward> autoShow;
    Platform::Ref<Platform::Button> dailyCollect;
    Platform::Ref<Platform::Button> dailyClose;
    Platform::Ref<Ui::PopupGiftDouble> gift;
    Platform::Ref<Platform::Button> giftClaim;
    Platform::Ref<Platform::Button> giftDouble;
    // The wheel's time skip: watched when the run watches advertisements, else put away.
    Platform::Ref<Ui::PopupTimeTravel> timeTravel;
    Platform::Ref<Platform::Button> timeTravelSkip;
    Platform::Ref<Platform::Button> timeTravelClose;
    Platform::Ref<AdsManager::AdsManager> adsManager;
    // Seconds a stop moment is left to settle before the run quits (0 for mid-spin).
    float settleSeconds = 1.0f;

    void OnEnable() override { Shell::JoinAutoplay(this); }
    void OnDisable() override { Shell::LeaveAutoplay(this); }
    void OnDestroy() override { Shell::LeaveAutoplay(this); }

    void Begin(int levelIndex) override;
    bool Step(Shell::AutoplayHands& hands) override;
    std::string Summary() const override;

    int Spins() const { return _spins; }
    int DailyRewards() const { return _daily; }

  private:
    bool Showing(const Platform::Component* c) const;
    bool AdReady() const;
    bool Stop(float settle);
    // A press tried: counts towards giving up the visit when it did not happen.
    void Pressed(bool pressed, const char* otherwise);
    bool StepGift(Shell::AutoplayHands& hands);
    bool StepDaily(Shell::AutoplayHands& hands);
    bool StepSpin(Shell::AutoplayHands& hands);

    int _spins = 0;
    int _daily = 0;
    int _dailyWaitFrames = 0;
    // A popup whose buttons cannot be pressed for this many tries (the popup takes taps within a
    // second of opening) is left as it is for the visit.
    Shell::ErrandPatience _patience{600};
    bool _spinTried = false;    // the wheel was opened this level
    bool _spinPressed = false;  // a spin was asked for in this opening
    int _spinPressFrames = 0;
    bool _paidTried = false;
    bool _stopping = false;
    float _settled = 0;
    int _spinsAtPress = 0;
};

}  // namespace Rewards
