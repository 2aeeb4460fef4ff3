#include "rewards/popup_gift.h"

#include <utility>

#include "persistence/data_manager.h"

namespace Ui {

void PopupGift::Open(const Platform::Sprite& avatar, int count, std::function<void()> callBackClose) {
    _callBackClose = std::move(callBackClose);
    Show(avatar, count);
}

void PopupGift::Close() {
    const bool wasShowing = Showing();
    auto callBack = std::exchange(_callBackClose, nullptr);
    Popup::Close();
    if (wasShowing && callBack) callBack();
    // What the gift paid is the player's now, on disk too.
    if (wasShowing) DataManager::DataManager::SaveSoon();
}

}  // namespace Ui
