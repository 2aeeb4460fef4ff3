#pragma once
// The popups that end or interrupt a level: the result after a cleared board (with the double
// reward), the game over after a full tray (revive after an advertisement, or play again) and the
// second chance of the time challenge. They hold no rules of their own: they show values and hand
// the player's choice back through the callbacks they were opened with.
#include <functional>
#include <string>

#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/particles.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "services/ads_controller.h"
#include "services/analytic_controller.h"
#include "shell/dollar_fly_up.h"
#include "shell/popup.h"
#include "shell/text_localize.h"

namespace Ui {

class PopupGameOver : public Popup {
    TM_COMPONENT(PopupGameOver)
  public:
    void Open(std::function<void()> callBackWatchedAds, std::function<void()> callBackClose);
    // The revive's advertisement was watched: revive, then close.
    void OnWatchedAds();
    // Play the level again, then close.
    void PressCancel();

  private:
    using Popup::Open;
    // Each opening answers once: the first choice takes both callbacks.
    std::pair<std::function<void()>, std::function<void()>> TakeCallbacks();
    std::function<void()> _callBackWatchedAds;
    std::function<void()> _callBackClose;
};

class PopupWantMoreTime : public Popup {
    TM_COMPONENT(PopupWantMoreTime)
  public:
    Platform::EventSlot<int> setTimeView;

    void Open(int seconds, std::function<void(bool)> callBack);
    void OnWatchedAds() { Answer(true); }
    void PressCancel() { Answer(false); }

  protected:
    // Closed by any route, the question is withdrawn: an advertisement that pays after that
    // answers nobody.
    void OnClose() override { _callBack = nullptr; }

  private:
    using Popup::Open;
    void Answer(bool moreTime);
    std::function<void(bool)> _callBack;
};

class PopupGameResult : public Popup {
    TM_COMPONENT(PopupGameResult)
  public:
    static constexpr int kDoubleRewardCoins = 10;

    Platform::Ref<AdsManager::AdsController> adsController;
    Platform::Ref<DataManager::MoneyStoreObject> goldInLevel;
    Platform::Ref<DataManager::MoneyStoreObject> goldData;
    Platform::Ref<Shell::DollarFlyUpController> dollarFlyUpController;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndexToShowAds;
    Platform::Ref<Platform::Text> doubleBonusView;
    Platform::Ref<DataManager::SavedDataIntObject> requireLevelIndexToGetPet;
    Platform::Ref<Platform::Text> requireLevelMessageView;
    Platform::Ref<Localization::TextLocalizeData> requireLevelMessage;
    Platform::Ref<Platform::GameObject> groupRequireLevel;
    Platform::Ref<Platform::GameObject> groupLeaderboard;
    Platform::EventSlot<> onOpen;

    void Open(std::function<void()> callBack);
    // Pays the level's gold a second time as ten coins; once per opening.
    void ClickDoubleReward();
    void ClickNext();
    std::string RequireLevelMessage() const;
    bool Doubled() const { return _doubled; }

  protected:
    void OnOpen() override;
    void OnClose() override;

  private:
    using Popup::Open;
    // The coins of the last triples may still be landing when the popup opens: the line
    // follows the level's gold while the popup shows, plus what the double reward has paid.
    void ShowGoldInLevel();
    void OnBonusCoinLanded();
    std::function<void()> _callBack;
    bool _doubled = false;
    // The double reward's coins landed so far and what each pays: the line counts up with them
    // from the level's gold to twice it.
    int _bonusCoinsLanded = 0;
    double _bonusShare = 0;
    int _opening = 0;
    Platform::Subscription _goldSubscription;
};

// Paper confetti over a popup: a particle burst the engine simulates, shown as interface pieces
// so that it falls in front of the popup rather than behind it.
class ConfettiView : public Platform::Component {
    TM_COMPONENT(ConfettiView)
  public:
    // Simulated here and never drawn itself (it stays disabled); positions are canvas units
    // from the centre of this object's rectangle.
    Platform::Ref<Platform::ParticleEmitter> emitter;
    Platform::Sprite sprite;
    std::vector<Platform::Color> colors;
    int burstPerSide = 45;

    // Two bursts from the upper corners that flutter down.
    void Celebrate();
    bool Active() const { return emitter && emitter->IsAlive(); }
    void Update() override;
    double UpdateDueIn() const override { return Active() ? 0 : kNotDue; }

  private:
    void Place();
    std::vector<Platform::Ref<Platform::Image>> _pieces;
};

}  // namespace Ui
