#pragma once
// The time challenge: from a given level on, the level screen offers a race against the clock.
// The prize (seconds and gold) grows with the tiles still on the board; clearing the board in
// time pays the gold as coins and offers it once more through the double-gift popup. When the
// time runs out, one second chance: extra time after a rewarded advertisement.
#include <functional>
#include <optional>
#include <string>

#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "puzzle/challenge_payout.h"
#include "puzzle/level_view.h"
#include "shell/dollar_fly_up.h"
#include "shell/popup.h"
#include "shell/text_localize.h"
#include "shell/ui_progress_bar.h"

namespace Ui {

// Whole seconds as "2 min 5 sec": the minutes when there are any, then the seconds left over
// when there are any, each with its own format (the defaults are the English ones; the seconds'
// format carries its leading space).
class ShortTimeFormat : public Platform::Component {
    TM_COMPONENT(ShortTimeFormat)
  public:
    static constexpr const char* kMinuteFormat = "{0} min";
    static constexpr const char* kSecondFormat = " {0} sec";

    Platform::EventSlot<std::string> setTextAction;
    // The words in the player's language, read at every Setup; the defaults above without them.
    Platform::Ref<Localization::TextLocalizeData> minuteText;
    Platform::Ref<Localization::TextLocalizeData> secondText;

    static std::string Format(int seconds, const std::string& minuteFormat = kMinuteFormat,
                              const std::string& secondFormat = kSecondFormat);
    // Raises setTextAction with the text and returns it. A negative time shows as none.
    std::string Setup(int seconds);
};

// The countdown on the level screen: the time left as text and as a bar.
class TimeProgress : public Platform::Component {
    TM_COMPONENT(TimeProgress)
  public:
    // Below this many seconds the display turns urgent.
    static constexpr float kLowTime = 10;

    Platform::Ref<ShortTimeFormat> shortTimeView;
    Platform::Ref<UIProgressBar> uiProgressBar;
    // True as the time left drops below kLowTime, false when it is back above (a new count).
    Platform::EventSlot<bool> setLowTimeView;

    void Show() { gameObject()->SetActive(true); }
    void Hide() { gameObject()->SetActive(false); }
    float Time() const { return _time; }
    // The text shows the whole seconds, truncated.
    void SetTime(float time);
    void SetPercent(float percent);

  private:
    float _time = 0;
    std::optional<bool> _low;
};

// Asks whether to take the challenge, showing its prize.
class PopupConfirmChallenge : public Popup {
    TM_COMPONENT(PopupConfirmChallenge)
  public:
    Platform::EventSlot<std::string> setGoldView;
    Platform::EventSlot<int> setTimeView;

    void Open(int seconds, DataManager::Money golds, std::function<void()> callBackSuccess);
    // Accepts once: runs the callback, then closes.
    void PressOk();

  protected:
    // Closed any other way, the offer is withdrawn.
    void OnClose() override { _callBackSuccess = nullptr; }

  private:
    using Popup::Open;
    std::function<void()> _callBackSuccess;
};

}  // namespace Ui

namespace GameComponents {

enum class ShowingModeEnum { Button = 0, Progress = 1, None = 2 };

class TimeChallengeArea : public Platform::Component {
    TM_COMPONENT(TimeChallengeArea)
  public:
    // Seconds between the win and the double-gift popup.
    static constexpr float kRewardDelay = 0.5f;
    // The last seconds that tick.
    static constexpr int kTickSeconds = 10;
    // The last shown time that still wins when the board is cleared.
    static constexpr float kWinMargin = 0.01f;
    // Canvas units between the tray's lower edge and the hint's top.
    static constexpr float kHintGap = 10;

    Platform::Ref<DataManager::SavedDataBoolObject> completedTutorialChallenge;
    Platform::Ref<Platform::GameObject> buttonView;
    Platform::Ref<Ui::TimeProgress> timeProgress;
    Platform::Ref<Ui::PopupEvent> popupEvent;
    Platform::Ref<DataManager::MoneyStoreObject> goldStore;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    int minLevelToWork = 6;
    Platform::Ref<Platform::GameObject> tutorialView;
    Platform::Ref<DataManager::SavedDataIntObject> gotPrizeCount;
    // The coins the prize flies in as; without a spawner it is paid at once.
    Platform::Ref<Shell::DollarFlyUpController> dollarFlyUpController;
    // Opens the double-gift popup with the prize (count, close, close and double). The gifts
    // live beside the puzzle, so the scene wiring provides this; without it no double is offered.
    std::function<void(int, std::function<void()>, std::function<void()>)> openGiftDouble;
    // Each of the last kTickSeconds whole seconds of a count, with the seconds left.
    Platform::EventSlot<int> onTick;
    // The challenge was lost while the level plays on: the extra time ran out, or the player
    // gave up at the second chance. Without a word the countdown would just vanish.
    Platform::EventSlot<> onTimeUp;
    Platform::EventSlot<> onGaveUp;

    // The rules are ChallengePayout's; these name them where the challenge is used.
    static ChallengePrize PrizeFor(int tiles, int prizesWon) {
        return ChallengePayout::PrizeFor(tiles, prizesWon);
    }
    static int ExtraSeconds(int totalSeconds) { return ChallengePayout::ExtraSeconds(totalSeconds); }

    // --- wired to the level sequence and the button -----------------------------------
    void OnBoardGenerate(ILevelView* level);
    void OnLevelCleared();
    void OnLevelFailed();
    void OnPressChallenge();

    bool ConditionWork() const;
    ChallengePrize GetPrize();
    void OnConfirmedToChallenge(DataManager::Money prizeGolds, int prizeSeconds);
    void ShowSecondChanceChallenge(int bonusTime, std::function<void(bool)> callBackResult);
    void ReceiveReward();

    ShowingModeEnum ShowingMode() const { return _showingMode; }
    void SetShowingMode(ShowingModeEnum mode);
    // The time limit of the running challenge, 0 when none was accepted on this level.
    int PrizeSeconds() const { return _prize ? _prize->seconds : 0; }
    // Challenges of this run that were won, and that ended without the prize.
    int ChallengesWon() const { return _won; }
    int ChallengesLost() const { return _lost; }
    // Waiting for the answer of the second-chance popup.
    bool AskingForMoreTime() const { return _asking; }

    void OnDestroy() override { StopTasks(); }
    // Keeps the one-time hint just under the tray, where it covers neither the tray nor the top
    // bar's buttons, wherever the layout put the tray.
    void Update() override;
    // The tray it follows moves only while the frames run anyway.
    double UpdateDueIn() const override { return kNotDue; }

  private:
    struct Prize {
        bool set = false;
        DataManager::Money gold;
        int seconds = 0;
    };
    // Stops the countdown and the pending reward, and withdraws the popups they opened: a late
    // answer must not reach a challenge that has ended.
    void StopTasks();
    // Ends a running challenge without its prize.
    void EndWithoutPrize();
    // The gold as ChallengePayout::kPrizeCoins coins from the middle of the screen, each paying its share.
    static void PayPrize(Platform::Ref<DataManager::MoneyStoreObject> store,
                         Platform::Ref<Shell::DollarFlyUpController> coins, DataManager::Money gold);
    void ShowHint(bool on);
    // An advertisement or a blocking popup is over the board: the clock waits.
    bool BoardCovered() const;
    Platform::Task IeUpdateTime();
    Platform::Task IeCountDown(float from, float total);
    Platform::Task IeReceiveReward(DataManager::Money gold);

    ShowingModeEnum _showingMode = ShowingModeEnum::None;
    Platform::Ref<ILevelView> _levelView;
    std::optional<Prize> _prize;
    std::optional<bool> _answer;
    bool _asking = false;
    // Which challenge an answer or an acceptance belongs to.
    int _generation = 0;
    int _won = 0;
    int _lost = 0;
};

}  // namespace GameComponents
