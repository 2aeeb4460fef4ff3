#pragma once
// The gift popup, which hands the payout to its caller when it closes.
#include <functional>

#include "platform/object.h"
#include "platform/render.h"
#include "rewards/gift_popup_view.h"
#include "shell/popup.h"

namespace Ui {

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

}  // namespace Ui
