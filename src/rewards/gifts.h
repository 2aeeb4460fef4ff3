#pragma once
// Small reward popups. The gift popups show a reward and its amount and hand the payout to their
// caller's callbacks when they close (the double one offers a second, doubled way out, usually
// after a rewarded advertisement); the gold popup pays a fixed bonus as a shower of coins; the
// time-travel popup skips a fixed wait of the egg on the farm after an advertisement.
#include <cstdint>
#include <functional>
#include <string>

#include "persistence/money.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "shell/dollar_fly_up.h"
#include "shell/popup.h"

namespace Ui {

// What both gift popups show: a picture and an amount.
class GiftPopupView : public Popup {
  public:
    Platform::Sprite avatarGold;
    Platform::Sprite avatarHeart;
    Platform::Ref<Platform::Image> avatarView;
    Platform::Ref<Platform::Text> countView;
    // A header over the panel with its line: shown for an opening that was given a title (a prize
    // says what it was won for), hidden for any other.
    Platform::Ref<Platform::GameObject> titleView;
    Platform::Ref<Platform::Text> titleText;
    Platform::EventSlot<> onOpen;

    // The title of the next opening only.
    void SetTitleForNextOpening(std::string title) { _nextTitle = std::move(title); }

  protected:
    // Opens the popup, shows the amount only when above 0, shows the picture, raises onOpen.
    void Show(const Platform::Sprite& avatar, int count);

  private:
    std::string _nextTitle;
};

class PopupGift : public GiftPopupView {
    TM_COMPONENT(PopupGift)
  public:
    void Open(const Platform::Sprite& avatar, int count, std::function<void()> callBackClose);
    void OpenGolds(int count, std::function<void()> callBackClose) {
        Open(avatarGold, count, std::move(callBackClose));
    }
    void OpenHearts(int count, std::function<void()> callBackClose) {
        Open(avatarHeart, count, std::move(callBackClose));
    }
    // Closes and calls back once; a popup that is not showing calls nothing.
    void Close() override;

  private:
    using Popup::Open;
    std::function<void()> _callBackClose;
};

class PopupGiftDouble : public GiftPopupView {
    TM_COMPONENT(PopupGiftDouble)
  public:
    // The level's result waits while a doubled gift is on offer.
    PopupGiftDouble() { SetBlocking(true); }
    void Open(const Platform::Sprite& avatar, int count, std::function<void()> callBackClose,
              std::function<void()> callBackCloseAndDouble);
    void OpenGolds(int count, std::function<void()> callBackClose,
                   std::function<void()> callBackCloseAndDouble) {
        Open(avatarGold, count, std::move(callBackClose), std::move(callBackCloseAndDouble));
    }
    void OpenHearts(int count, std::function<void()> callBackClose,
                    std::function<void()> callBackCloseAndDouble) {
        Open(avatarHeart, count, std::move(callBackClose), std::move(callBackCloseAndDouble));
    }
    // Each way out takes both callbacks and calls its own, so an opening pays exactly once
    // whichever routes fire; a popup that is not showing calls nothing.
    void Close() override;
    void CloseDouble();
    // A line for this opening only, under the reward (what a prize became); an opening
    // without one hides it.
    Platform::Ref<Platform::Text> noteView;
    void SetNote(const std::string& text);

  private:
    using Popup::Open;
    void Finish(bool doubled);
    std::function<void()> _callBackClose;
    std::function<void()> _callBackCloseAndDouble;
};

class PopupGetGold : public Popup {
    TM_COMPONENT(PopupGetGold)
  public:
    static constexpr int kCoins = 20;
    static constexpr float kCoinInterval = 0.04f;

    Platform::Ref<Shell::DollarFlyUpController> dollarFlyUpController;
    double goldBonus = 100;
    Platform::Ref<DataManager::MoneyStoreObject> moneyStoreObject;

    // goldBonus / 20 per landed coin, from the middle of the screen; closes at once.
    void AddBonusGoldAndClose();
};

class PopupTimeTravel : public Popup {
    TM_COMPONENT(PopupTimeTravel)
  public:
    std::int64_t skipSeconds = 3600;
    Platform::Ref<Platform::Text> secondView;
    // The farm's skip: seconds to skip and the label that flies up over the egg store.
    Platform::Event<std::int64_t, std::string> OnSkipTime;

    // Opens the offer; callBackSkip (when given) runs with the seconds and label once watched.
    void Open(std::function<void(std::int64_t, const std::string&)> callBackSkip);
    // The advertisement was watched: logs the skip, asks for it, closes. Once per opening.
    void OnWatchedAds();

  protected:
    void OnOpen() override { _answered = false; }
    void OnClose() override { _callBackSkip = nullptr; }

  private:
    using Popup::Open;
    std::function<void(std::int64_t, const std::string&)> _callBackSkip;
    bool _answered = true;
};

}  // namespace Ui
