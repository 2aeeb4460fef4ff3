/*
 * Runs four reward popups around one rule: an opening pays at most once. The two gift popups store
 * their caller's callbacks, fill the shared panel through Show, and on closing take the callbacks
 * out, close, call one and request a save. The gold popup pays its bonus in equal parts as coins
 * land, and the time skip passes its seconds to listeners and a callback. These last two refuse a
 * repeat by checking Showing(), the time skip also by a flag of its own.
 */
#include "rewards/gifts.h"

#include <memory>
#include <utility>

#include "persistence/data_manager.h"
#include "platform/log.h"
#include "services/analytic_controller.h"

namespace Ui {

void GiftPopupView::Show(const Platform::Sprite& avatar, int count) {
    Popup::Open();
    if (Platform::Text* label = countView.Get()) {
        label->SetEnabled(count > 0);
        label->text = std::to_string(count);
    }
    if (Platform::Image* image = avatarView.Get()) image->sprite = avatar;
    const std::string title = std::exchange(_nextTitle, {});
    if (Platform::Text* label = titleText.Get()) label->text = title;
    if (Platform::GameObject* header = titleView.Get()) header->SetActive(!title.empty());
    onOpen.Invoke();
}

void PopupGift::Open(const Platform::Sprite& avatar, int count, std::function<void()> callBackClose) {
    // Stored before Show, because Show raises onOpen and a listener could close the popup there;
    // the callback must already be in place.
    _callBackClose = std::move(callBackClose);
    Show(avatar, count);
}

void PopupGift::Close() {
    const bool wasShowing = Showing();
    // Taken out before closing, so a Close from inside the callback finds nothing to call, and a
    // callback that reopens this popup keeps the new one it stored.
    auto callBack = std::exchange(_callBackClose, nullptr);
    Popup::Close();
    if (wasShowing && callBack) callBack();
    // What the gift paid is the player's now, on disk too.
    if (wasShowing) DataManager::DataManager::SaveSoon();
}

void PopupGiftDouble::Open(const Platform::Sprite& avatar, int count, std::function<void()> callBackClose,
                           std::function<void()> callBackCloseAndDouble) {
    _callBackClose = std::move(callBackClose);
    _callBackCloseAndDouble = std::move(callBackCloseAndDouble);
    // Clears the last opening's note, so a caller has to set its own after Open, not before.
    SetNote("");
    Show(avatar, count);
}

void PopupGiftDouble::SetNote(const std::string& text) {
    if (Platform::Text* note = noteView.Get()) {
        note->text = text;
        note->gameObject()->SetActive(!text.empty());
    }
}

void PopupGiftDouble::Finish(bool doubled) {
    const bool wasShowing = Showing();
    auto plain = std::exchange(_callBackClose, nullptr);
    auto twice = std::exchange(_callBackCloseAndDouble, nullptr);
    Popup::Close();
    // A hidden popup still loses both callbacks above, but runs neither and saves nothing.
    if (!wasShowing) return;
    if (doubled) {
        if (twice) twice();
    } else if (plain) {
        plain();
    }
    DataManager::DataManager::SaveSoon();
}

void PopupGiftDouble::Close() {
    Finish(false);
}
void PopupGiftDouble::CloseDouble() {
    Finish(true);
}

void PopupGetGold::AddBonusGoldAndClose() {
    if (!Showing()) {
        Platform::Log::WarningCtx(this, "Gold Bonus Already Taken");
        return;
    }
    // With the default bonus, 100 / 20 gives 5 per coin.
    const double share = goldBonus / kCoins;
    Platform::Ref<DataManager::MoneyStoreObject> store = moneyStoreObject;
    auto left = std::make_shared<int>(kCoins);
    auto pay = [store, share, left] {
        if (DataManager::MoneyStoreObject* s = store.Get()) s->SetMoney(s->Money() + share);
        // Saved once the last coin landed: all of the bonus, in one write.
        if (--*left == 0) DataManager::DataManager::SaveSoon();
    };
    Shell::DollarFlyUpGenerator* generator =
        dollarFlyUpController ? dollarFlyUpController->Generator() : nullptr;
    if (generator) {
        generator->Generate({0.5f, 0.5f}, kCoins, kCoinInterval, nullptr, pay);
    } else {
        for (int i = 0; i < kCoins; ++i) pay();
    }
    Close();
}

void PopupTimeTravel::Open(std::function<void(std::int64_t, const std::string&)> callBackSkip) {
    Popup::Open();
    _callBackSkip = std::move(callBackSkip);
}

void PopupTimeTravel::OnWatchedAds() {
    if (_answered || !Showing()) {
        Platform::Log::WarningCtx(this, "Time Skip Already Taken");
        return;
    }
    _answered = true;
    Analytics::AnalyticControllerExtension::LogTimeSkipHatchEgg();
    const std::string label = secondView ? secondView->text : std::string();
    // Held locally because OnClose clears the member, and a listener of OnSkipTime may close the
    // popup before the callback runs.
    auto callBack = std::exchange(_callBackSkip, nullptr);
    OnSkipTime.Invoke(skipSeconds, label);
    if (callBack) callBack(skipSeconds, label);
    Close();
}

}  // namespace Ui
