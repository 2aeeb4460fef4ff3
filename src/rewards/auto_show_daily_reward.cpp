/*
 * Decides whether to open the daily reward unasked, once a board appears. The board event passes
 * three gates, while CheckAndShow skips them; both end in the same delayed task.
 */
#include "rewards/auto_show_daily_reward.h"

namespace Ui::PopupDailyReward {

void AutoShowDailyReward::OnBoardGenerate(GameComponents::ILevelView*) {
    if (_checkedToday || _pending || !s_enabled) return;
    if (levelIndexStore && levelIndexStore->Value() >= requireLevelIndex) StartCoroutine(IeShow(1));
}

void AutoShowDailyReward::CheckAndShow() {
    StartCoroutine(IeShow(1));
}

Platform::Task AutoShowDailyReward::IeShow(float delay) {
    _pending = true;
    co_await Platform::WaitSeconds(delay);
    if (screenBusy && screenBusy())
        co_await Platform::WaitWhile([this] { return screenBusy && screenBusy(); });
    // Set even when nothing opens, so later boards do not ask again.
    _checkedToday = true;
    _pending = false;
    auto* manager = data.Value();
    if (manager && !manager->CheckReceived(manager->CurrentStreakIndex())) action.Invoke();
}

}  // namespace Ui::PopupDailyReward
