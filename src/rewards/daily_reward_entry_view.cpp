/*
 * Drives a red dot from the streak and the player's level. A looping task sleeps until the streak
 * is written or midnight comes, while level changes reach UpdateView through a subscription.
 */
#include "rewards/daily_reward_entry_view.h"

#include "platform/clock.h"
#include "rewards/spin_schedule.h"

namespace Ui::PopupDailyReward {

void DailyRewardEntryView::OnEnable() {
    // Zero marks the first pass of the task, which takes over today's index without calling Setup.
    _day = 0;
    if (levelIndex)
        _levelChanged = levelIndex->OnDataObjectChanged.SubscribeScoped(this, [this] { UpdateView(); });
    StartCoroutine(IeWatch());
}

void DailyRewardEntryView::OnDisable() {
    _levelChanged.Reset();
}

void DailyRewardEntryView::UpdateView() {
    Rewards::DailyRewardManager* m = manager.Get();
    const bool level = !levelIndex || levelIndex->Value() >= requireLevelIndex;
    const bool show = m && level && m->RewardWaiting();
    if (Platform::GameObject* dot = redDot.Get(); dot && dot->ActiveSelf() != show) dot->SetActive(show);
}

Platform::Task DailyRewardEntryView::IeWatch() {
    for (;;) {
        const std::int64_t today = Rewards::TodayIndex();
        if (today != _day) {
            // A new day while the game runs: a streak the missed day broke starts again now.
            if (_day != 0)
                if (Rewards::DailyRewardManager* m = manager.Get()) m->Setup();
            _day = today;
        }
        // Comes after Setup, so the dot already reflects a restarted streak.
        UpdateView();
        // The start of the next day: for index 10, the tick at which day 11 begins.
        const Platform::DateTime midnight(Platform::TimeSpan::TicksPerDay * (today + 1));
        Rewards::DailyRewardManager* m = manager.Get();
        if (m)
            co_await Platform::WaitFor(m->changed, midnight);
        else
            co_await Platform::WaitUntilClock(midnight);
    }
}

}  // namespace Ui::PopupDailyReward
