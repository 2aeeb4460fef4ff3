/*
 * Offers a gift with a plain and a doubled way out; both end in Finish, which empties the two
 * callbacks before it calls one, so the second route to fire finds nothing to pay.
 */
#include "rewards/popup_gift_double.h"

#include <utility>

#include "persistence/data_manager.h"

namespace Ui {

void PopupGiftDouble::Open(const Platform::Sprite& avatar, int count, std::function<void()> callBackClose,
                           std::function<void()> callBackCloseAndDouble) {
    _callBackClose = std::move(callBackClose);
    _callBackCloseAndDouble = std::move(callBackCloseAndDouble);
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
    // Read before Popup::Close, which ends the showing state; afterwards a real close could not be
    // told from a call on a hidden popup.
    const bool wasShowing = Showing();
    auto plain = std::exchange(_callBackClose, nullptr);
    auto twice = std::exchange(_callBackCloseAndDouble, nullptr);
    Popup::Close();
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

}  // namespace Ui
