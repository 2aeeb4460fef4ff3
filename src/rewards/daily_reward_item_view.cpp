/*
 * Fills one day's tile from the values it is handed and passes presses back to whoever set it up.
 * Setup overwrites all of the tile's state, so the same tile can be used again for another day.
 */
#include "rewards/daily_reward_item_view.h"

namespace Ui::PopupDailyReward {

void ItemView::Setup(int dayIndex, bool isToday, bool received, Rewards::IDailyRewardData* data,
                     std::function<void(ItemView&)> onClick) {
    _dayIndex = dayIndex;
    _isToday = isToday;
    _received = received;
    _data = data;
    _onClick = std::move(onClick);
    if (Platform::Text* day = dayXView.Get()) {
        std::string text = dayXViewFormula;
        const std::string n = std::to_string(dayIndex + 1);
        // Indexes start at 0 but the player reads from 1, so index 0 shows as "1".
        for (std::size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + n.size()))
            text.replace(at, 3, n);
        day->text = std::move(text);
    }
    const int count = data ? data->Count() : 0;
    if (Platform::Text* label = countView.Get()) {
        // A single item goes without a number; missing data counts as 0 and hides the label too.
        label->SetEnabled(count > 1);
        label->text = std::to_string(count);
    }
    if (Platform::Image* avatar = giftAvatar.Get())
        avatar->sprite = data ? data->Avatar() : Platform::Sprite{};
    for (const auto& glow : bgHighLights)
        if (Platform::GameObject* g = glow.Get()) g->SetActive(isToday);
    if (Platform::GameObject* check = checkMarkImage.Get()) check->SetActive(received);
    gameObject()->SetActive(true);
}

void ItemView::OnClick() {
    if (_onClick) _onClick(*this);
}

}  // namespace Ui::PopupDailyReward
