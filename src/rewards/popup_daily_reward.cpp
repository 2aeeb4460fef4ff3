#include "rewards/popup_daily_reward.h"

#include "platform/log.h"
#include "rewards/popup_gift_double.h"

namespace Ui::PopupDailyReward {

void PopupDailyReward::UpdateView() {
    auto* manager = dailyRewardManager.Value();
    if (!manager) return;
    // A run left open past a missed day must not carry the broken streak on.
    manager->Setup();
    const int today = manager->CurrentStreakIndex();
    const int first = Rewards::DailyRewardManager::FirstDayShown(today, ItemCount());
    Platform::Ref<PopupDailyReward> self(this);
    for (int i = 0; i < ItemCount(); ++i) {
        ItemView* item = items[static_cast<std::size_t>(i)].Get();
        if (!item) continue;
        const int d = first + i;
        item->Setup(d, d == today, manager->CheckReceived(d), manager->GetReward(d), [self](ItemView& tile) {
            if (self) self->OnClickItem(tile);
        });
    }
    const bool received = manager->CheckReceived(today);
    if (Platform::GameObject* close = buttonClose.Get()) close->SetActive(received);
    if (Platform::GameObject* note = message.Get()) note->SetActive(received);
    if (Platform::GameObject* receive = buttonReceive.Get()) receive->SetActive(!received);
    if (Platform::GameObject* restarted = restartedNote.Get())
        restarted->SetActive(!received && manager->StreakRestartedToday());
}

void PopupDailyReward::OnClickItem(ItemView& item) {
    auto* manager = dailyRewardManager.Value();
    if (!manager || !item.IsToday() || item.Received()) return;
    PopupGiftDouble* gift = popupEvent ? popupEvent->GetPopup<PopupGiftDouble>() : nullptr;
    // Another gift on screen would lose its payout to this one's callbacks.
    if (gift && gift->Showing()) {
        Platform::Log::WarningCtx(this, "Daily Reward Waits: a gift is showing");
        return;
    }
    // The tile may be older than the clock (midnight passed with the popup open): the streak as
    // it is now decides, so a day is never paid twice.
    Rewards::IDailyRewardData* reward = nullptr;
    if (!manager->Collect(item.DayIndex(), reward)) {
        UpdateView();
        return;
    }
    ++_collected;
    onCollected.Invoke();
    Close();
    if (!reward) return;
    Platform::Ref<PopupDailyReward> self(this);
    auto refresh = [self] {
        if (self) self->UpdateView();
    };
    if (!gift) {
        reward->Receive();
        refresh();
        return;
    }
    gift->Open(
        reward->Avatar(), reward->Count(),
        [reward, refresh] {
            reward->Receive();
            refresh();
        },
        [reward, refresh] {
            reward->Receive();
            reward->Receive();
            refresh();
        });
}

void PopupDailyReward::ClickReceive() {
    for (const auto& ref : items) {
        ItemView* item = ref.Get();
        if (item && item->gameObject()->ActiveSelf() && item->IsToday() && !item->Received()) {
            OnClickItem(*item);
            return;
        }
    }
}

}  // namespace Ui::PopupDailyReward
