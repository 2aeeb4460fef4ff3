/*
 * Fills the gift panel for one opening; the pending title is taken and cleared here, so an opening
 * without a new title hides the header, and onOpen fires after the views are set.
 */
#include "rewards/gift_popup_view.h"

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

}  // namespace Ui
