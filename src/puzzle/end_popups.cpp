#include "puzzle/end_popups.h"

#include <fmt/format.h>

#include "platform/camera.h"
#include "platform/log.h"

namespace Ui {

// ---------------------------------------------------------------- game over

void PopupGameOver::Open(std::function<void()> callBackWatchedAds, std::function<void()> callBackClose) {
    _callBackWatchedAds = std::move(callBackWatchedAds);
    _callBackClose = std::move(callBackClose);
    Popup::Open();
}

std::pair<std::function<void()>, std::function<void()>> PopupGameOver::TakeCallbacks() {
    return {std::exchange(_callBackWatchedAds, nullptr), std::exchange(_callBackClose, nullptr)};
}

void PopupGameOver::OnWatchedAds() {
    auto [watched, close] = TakeCallbacks();
    if (watched) watched();
    Close();
}

void PopupGameOver::PressCancel() {
    auto [watched, close] = TakeCallbacks();
    if (close) close();
    Close();
}

// ---------------------------------------------------------------- second chance

void PopupWantMoreTime::Open(int seconds, std::function<void(bool)> callBack) {
    _callBack = std::move(callBack);
    setTimeView.Invoke(seconds);
    Popup::Open();
}

void PopupWantMoreTime::Answer(bool moreTime) {
    auto callBack = std::exchange(_callBack, nullptr);
    if (callBack) callBack(moreTime);
    Close();
}

// ---------------------------------------------------------------- result

void PopupGameResult::ShowGoldInLevel() {
    const double gold = goldInLevel ? goldInLevel->Value() : 0.0;
    // Every coin landed means the whole bonus, without the rounding of ten added shares.
    const double bonus = _bonusCoinsLanded >= kDoubleRewardCoins ? _bonusShare * kDoubleRewardCoins
                                                                 : _bonusShare * _bonusCoinsLanded;
    if (doubleBonusView) doubleBonusView->text = "+" + fmt::format("{}", gold + bonus);
}

void PopupGameResult::OnBonusCoinLanded() {
    ++_bonusCoinsLanded;
    ShowGoldInLevel();
}

void PopupGameResult::Open(std::function<void()> callBack) {
    ++_opening;
    _bonusCoinsLanded = 0;
    _bonusShare = 0;
    ShowGoldInLevel();
    if (DataManager::MoneyStoreObject* gold = goldInLevel.Get(); gold && !_goldSubscription.Active())
        _goldSubscription = gold->OnMoneyChanged.SubscribeScoped(this, [this] { ShowGoldInLevel(); });
    _callBack = std::move(callBack);
    _doubled = false;
    Popup::Open();
}

void PopupGameResult::OnOpen() {
    onOpen.Invoke();
    const int index = levelIndex ? levelIndex->Value() : 0;
    const int required = requireLevelIndexToGetPet ? requireLevelIndexToGetPet->Value() : 0;
    const bool locked = index < required;
    if (groupRequireLevel) groupRequireLevel->SetActive(locked);
    if (groupLeaderboard) groupLeaderboard->SetActive(!locked);
    if (requireLevelMessageView) requireLevelMessageView->text = RequireLevelMessage();
}

void PopupGameResult::OnClose() {
    _goldSubscription.Reset();
}

std::string PopupGameResult::RequireLevelMessage() const {
    std::string text = requireLevelMessage ? requireLevelMessage->Text() : std::string();
    const std::string number =
        std::to_string((requireLevelIndexToGetPet ? requireLevelIndexToGetPet->Value() : 0) + 1);
    for (std::size_t at = text.find("{0}"); at != std::string::npos;
         at = text.find("{0}", at + number.size()))
        text.replace(at, 3, number);
    return text;
}

void PopupGameResult::ClickDoubleReward() {
    // A second press (a second rewarded showing, or a late reward notice) must not pay again.
    if (_doubled || !Showing()) {
        Platform::Log::WarningCtx(this, "Double Reward Already Taken");
        return;
    }
    _doubled = true;
    const double share = (goldInLevel ? goldInLevel->Value() : 0.0) / kDoubleRewardCoins;
    _bonusShare = share;
    Platform::Ref<DataManager::MoneyStoreObject> gold = goldData;
    Platform::Ref<PopupGameResult> self(this);
    auto pay = [gold, share, self, opening = _opening] {
        if (DataManager::MoneyStoreObject* g = gold.Get()) g->SetMoney(g->Money() + share);
        // A coin that lands after the popup closed still pays, but counts on no later opening.
        if (PopupGameResult* popup = self.Get(); popup && popup->_opening == opening && popup->Showing())
            popup->OnBonusCoinLanded();
    };
    Platform::Vector2 viewPort{0.5f, 0.5f};
    if (auto* rect = gameObject()->GetComponent<Platform::RectTransform>()) {
        const Platform::Vector2 c = rect->GetScreenRect().Center();
        viewPort = {c.x / static_cast<float>(Platform::Camera::ScreenWidth()),
                    c.y / static_cast<float>(Platform::Camera::ScreenHeight())};
    }
    Shell::DollarFlyUpGenerator* generator =
        dollarFlyUpController ? dollarFlyUpController->Generator() : nullptr;
    if (generator) {
        generator->Generate(viewPort, kDoubleRewardCoins, 0, nullptr, pay);
    } else {
        for (int i = 0; i < kDoubleRewardCoins; ++i) pay();
    }
    Analytics::AnalyticControllerExtension::LogRewardAddGold();
}

void PopupGameResult::ClickNext() {
    // Taken, so a second press cannot skip a level.
    auto callBack = std::exchange(_callBack, nullptr);
    Close();
    if (!callBack) return;
    const int index = levelIndex ? levelIndex->Value() : 0;
    const int fromIndex = levelIndexToShowAds ? levelIndexToShowAds->Value() : 0;
    if (index >= fromIndex && adsController) {
        adsController->ShowInterstitial(callBack);
    } else {
        callBack();
    }
}

}  // namespace Ui
