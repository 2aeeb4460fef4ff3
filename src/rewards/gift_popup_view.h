#pragma once
// What the gift popups share: a picture and an amount.
#include <string>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/ui.h"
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

}  // namespace Ui
