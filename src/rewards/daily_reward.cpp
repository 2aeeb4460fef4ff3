#include "rewards/daily_reward.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/log.h"
#include "rewards/gifts.h"
#include "rewards/spin_schedule.h"

namespace Rewards {

std::int32_t DailyRewardManager::GetDateIndexFromBeginTime(Platform::DateTime date) {
    return static_cast<std::int32_t>(DayIndex(date));
}

std::int32_t DailyRewardManager::Read(const char* key) const {
    DataManager::IDataStorage* store = dataStore.Value();
    return store ? SavedDayIndex(*store, key) : 0;
}
void DailyRewardManager::Write(const char* key, std::int32_t v) {
    if (DataManager::IDataStorage* store = dataStore.Value()) store->SetData(key, v);
    changed.Raise();
}
std::int32_t DailyRewardManager::BeginDateIndexGotReward() const {
    return Read(kBegin);
}
void DailyRewardManager::SetBeginDateIndexGotReward(std::int32_t v) {
    Write(kBegin, v);
}
std::int32_t DailyRewardManager::LastDateIndexGotReward() const {
    return Read(kLast);
}
void DailyRewardManager::SetLastDateIndexGotReward(std::int32_t v) {
    Write(kLast, v);
}

void DailyRewardManager::Setup() {
    const std::int32_t today = GetDateIndexFromBeginTime(Platform::Clock::Now());
    const std::int64_t gap = static_cast<std::int64_t>(today) - LastDateIndexGotReward();
    if (gap < 2) return;
    // Nothing ever collected is a first streak, not a broken one.
    if (LastDateIndexGotReward() > 0) Write(kRestarted, today);
    SetBeginDateIndexGotReward(today);
    SetLastDateIndexGotReward(today - 1);
}

bool DailyRewardManager::RewardWaiting() {
    return CurrentStreakIndex() >= StreakCount();
}

bool DailyRewardManager::StreakRestartedToday() {
    const std::int32_t today = GetDateIndexFromBeginTime(Platform::Clock::Now());
    return Read(kRestarted) == today && BeginDateIndexGotReward() == today && RewardWaiting();
}

int DailyRewardManager::StreakCount() {
    return LastDateIndexGotReward() - BeginDateIndexGotReward() + 1;
}

int DailyRewardManager::CurrentStreakIndex() {
    return GetDateIndexFromBeginTime(Platform::Clock::Now()) - BeginDateIndexGotReward();
}

bool DailyRewardManager::CheckReceived(int streakIndex) {
    const int count = StreakCount();
    Platform::Log::Info("Checking : {0}; ReceiveStreakCount:{1}", streakIndex, count);
    return streakIndex < count;
}

IDailyRewardData* DailyRewardManager::GetReward(int streakIndex) {
    if (listData.empty()) {
        Platform::Log::Error("Daily reward list is empty");
        return nullptr;
    }
    const int last = static_cast<int>(listData.size()) - 1;
    return listData[static_cast<std::size_t>(std::clamp(streakIndex, 0, last))].Get();
}

bool DailyRewardManager::Collect(int streakIndex, IDailyRewardData*& reward) {
    reward = nullptr;
    Setup();
    const int today = CurrentStreakIndex();
    if (streakIndex != today || CheckReceived(today)) return false;
    reward = GetReward(today);
    SetReceivedToDay();
    return true;
}

int DailyRewardManager::FirstDayShown(int today, int itemCount) {
    const int half = static_cast<int>(std::nearbyint(static_cast<double>(itemCount) * 0.5));
    return std::max(0, today - half);
}

void DailyRewardManager::SetReceivedToDay() {
    SetLastDateIndexGotReward(GetDateIndexFromBeginTime(Platform::Clock::Now()));
    if (BeginDateIndexGotReward() == 0) SetBeginDateIndexGotReward(LastDateIndexGotReward());
}

}  // namespace Rewards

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
        for (std::size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + n.size()))
            text.replace(at, 3, n);
        day->text = std::move(text);
    }
    const int count = data ? data->Count() : 0;
    if (Platform::Text* label = countView.Get()) {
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

void DailyRewardEntryView::OnEnable() {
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
        UpdateView();
        const Platform::DateTime midnight(Platform::TimeSpan::TicksPerDay * (today + 1));
        Rewards::DailyRewardManager* m = manager.Get();
        if (m)
            co_await Platform::WaitFor(m->changed, midnight);
        else
            co_await Platform::WaitUntilClock(midnight);
    }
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
    _checkedToday = true;
    _pending = false;
    auto* manager = data.Value();
    if (manager && !manager->CheckReceived(manager->CurrentStreakIndex())) action.Invoke();
}

}  // namespace Ui::PopupDailyReward
