/*
 * Shows a wheel sector's prize and gives its edge marker's position as a flat point.
 */
#include "rewards/reward_store_view.h"

#include "rewards/wheel_geometry.h"

namespace Ui::PopupSpin {

Platform::Vector2 RewardStoreView::MockPoint() const {
    const Platform::GameObject* point = mockPointView.Get();
    return point ? Flat(point->Position()) : Platform::Vector2{};
}

// Later changes to count or avatar stay unseen until this runs again.
void RewardStoreView::Refresh() {
    if (Platform::Text* label = countView.Get()) label->text = "+" + std::to_string(count);
    if (Platform::Image* image = avatarView.Get()) image->sprite = avatar;
}

}  // namespace Ui::PopupSpin
