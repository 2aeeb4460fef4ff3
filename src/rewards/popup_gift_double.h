#pragma once
// The gift popup with a second, doubled way out (usually after a rewarded advertisement).
#include <functional>
#include <string>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "rewards/gift_popup_view.h"
#include "shell/popup.h"

namespace Ui {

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

}  // namespace Ui
