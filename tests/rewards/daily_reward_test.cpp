// The daily reward: the streak by day index (kept, reset after a missed day, the clock put back
// or far forward), the window of days, collecting exactly once per day whatever closes the
// popups, and the opening by itself once per run.
#include "rewards/daily_reward.h"

#include <gtest/gtest.h>

#include "persistence/saved_value_fixture.h"
#include "platform/clock.h"
#include "rewards/auto_show_daily_reward.h"
#include "rewards/daily_reward_data.h"
#include "rewards/daily_reward_entry_view.h"
#include "rewards/daily_reward_item_view.h"
#include "rewards/popup_daily_reward.h"
#include "rewards/popup_gift_double.h"
#include "rewards/spin_schedule.h"
#include "shell/popup.h"

namespace {

using Platform::Clock;
using Platform::DateTime;
using Platform::DateTimeKind;
using Ui::PopupDailyReward::ItemView;
using Ui::PopupDailyReward::PopupDailyReward;

// Days count from 1, so Day(0) is 29 February 2024, the day before the fixture's start, and
// Day(366) is 1 March 2025. The hour lets a test sit just before or after midnight.
DateTime Day(int d, int hour = 10) {
    // Day 1 is 1 March 2024.
    return DateTime(2024, 3, 1, hour, 0, 0, DateTimeKind::Local).AddDays(d - 1);
}

// Wires a real manager, popup and gift popup together over the test's saved store, with a counter
// behind each of the seven rewards. The popups drive the manager, the gift's closing raises
// actionReceive, and paid records which reward was given.
class DailyRewardTest : public SavedValueTesting::SavedValueTest {
  protected:
    DailyRewardTest() {
        // The clock must stand still before Setup runs at the end, because a fresh store takes its
        // first streak day from the current date.
        Clock::Freeze(Day(1));
        manager = Platform::Assets::Create<Rewards::DailyRewardManager>("Daily");
        manager->dataStore = store;
        // Rewards are worth 10 to 70. The listener captures i by value, so each reward raises its
        // own counter after the loop has ended.
        for (int i = 0; i < 7; ++i) {
            auto* data = Platform::Assets::Create<Rewards::DailyRewardData>("Day" + std::to_string(i));
            data->count = (i + 1) * 10;
            data->avatar = Platform::Sprite{"day" + std::to_string(i)};
            data->actionReceive.AddListener([this, i] { ++paid[i]; });
            manager->listData.emplace_back(data);
        }
        popupEvent = Platform::Assets::Create<Ui::PopupEvent>("PopupEvent");
        Platform::GameObject* root = scene().CreateObject("Popups");
        // The tree stays inactive while components are added and their references filled in, so
        // that they wake together, fully wired, when the root is activated below.
        root->SetActive(false);
        auto* popupManager = root->AddComponent<Ui::PopupManager>();
        popupManager->popupEvent = popupEvent;
        Platform::GameObject* giftObject = root->CreateChild("PopupGiftDouble");
        gift = giftObject->AddComponent<Ui::PopupGiftDouble>();
        gift->countView = giftObject->CreateChild("Count")->AddComponent<Platform::Text>();
        Platform::GameObject* dailyObject = root->CreateChild("PopupDailyReward");
        popup = dailyObject->AddComponent<PopupDailyReward>();
        popup->dailyRewardManager = manager;
        popup->popupEvent = popupEvent;
        for (int i = 0; i < 7; ++i) {
            Platform::GameObject* tile = dailyObject->CreateChild("Tile");
            auto* item = tile->AddComponent<ItemView>();
            item->dayXViewFormula = "Day {0}";
            item->dayXView = tile->CreateChild("Day")->AddComponent<Platform::Text>();
            item->countView = tile->CreateChild("Count")->AddComponent<Platform::Text>();
            item->checkMarkImage = tile->CreateChild("Check");
            item->bgHighLights.emplace_back(tile->CreateChild("Glow"));
            popup->items.emplace_back(item);
        }
        popup->buttonReceive = dailyObject->CreateChild("Receive");
        popup->buttonClose = dailyObject->CreateChild("Close");
        popup->message = dailyObject->CreateChild("Message");
        root->SetActive(true);
        manager->Setup();
    }

    // A new start of the game on that day.
    void StartOn(DateTime t) {
        // The clock goes first, since Setup judges the saved days against the current date. Tests
        // that need the date to change within one run call Clock::Freeze alone.
        Clock::Freeze(t);
        manager->Setup();
    }
    // Finds the tile marked as today's, or null if there is none. The tiles are filled in by the
    // popup, so open it before dereferencing the result.
    ItemView* Today() {
        for (const auto& ref : popup->items)
            if (ref->IsToday()) return ref.Get();
        return nullptr;
    }
    // Opens the popup, collects today's reward and takes the gift (doubled or not).
    void Collect(bool doubled = false) {
        popup->Open();
        popup->ClickReceive();
        // ASSERT_TRUE leaves this helper only; the calling test goes on, so a failure here is
        // usually followed by failed payout checks there.
        ASSERT_TRUE(gift->Showing());
        doubled ? gift->CloseDouble() : gift->Close();
    }
    // Counts payouts, not gold: a doubled gift raises its reward's counter twice and so adds 2.
    int Total() const {
        int n = 0;
        for (int p : paid) n += p;
        return n;
    }

    Rewards::DailyRewardManager* manager = nullptr;
    Ui::PopupEvent* popupEvent = nullptr;
    Ui::PopupGiftDouble* gift = nullptr;
    PopupDailyReward* popup = nullptr;
    // Indexed by place in listData, not by streak day: streak day 10 pays the last reward and
    // lands in paid[6].
    int paid[7] = {};
};

TEST_F(DailyRewardTest, AFreshInstallStartsTodayAndCollectingTicksTheDay) {
    const int today = Rewards::DailyRewardManager::GetDateIndexFromBeginTime(Day(1));
    // The literal pins the numbering of days. The indices themselves are saved, so a shifted
    // starting point would make existing saves read as other dates.
    EXPECT_EQ(today, 738945);
    EXPECT_EQ(manager->BeginDateIndexGotReward(), today);
    // An empty streak is stored as a last day one before the first. The count then works out as
    // last - begin + 1 = 0, and collecting today moves last up to begin, giving 1.
    EXPECT_EQ(manager->LastDateIndexGotReward(), today - 1);
    EXPECT_EQ(manager->StreakCount(), 0);
    EXPECT_EQ(manager->CurrentStreakIndex(), 0);
    popup->Open();
    ASSERT_NE(Today(), nullptr);
    EXPECT_EQ(Today()->DayIndex(), 0);
    EXPECT_FALSE(Today()->Received());
    // Day indices are 0-based while the label is 1-based, so index 0 reads "Day 1".
    EXPECT_EQ(Today()->dayXView->text, "Day 1");
    EXPECT_TRUE(popup->buttonReceive->ActiveSelf());
    EXPECT_FALSE(popup->buttonClose->ActiveSelf());
    popup->ClickReceive();
    EXPECT_FALSE(popup->Showing());
    EXPECT_EQ(gift->countView->text, "10");
    // The payout waits for the gift to close; pressing receive only closes the daily popup and
    // shows the amount.
    gift->Close();
    EXPECT_EQ(paid[0], 1);
    EXPECT_EQ(manager->StreakCount(), 1);
    popup->Open();
    EXPECT_TRUE(Today()->Received());
    EXPECT_TRUE(Today()->checkMarkImage->ActiveSelf());
    EXPECT_TRUE(popup->buttonClose->ActiveSelf());
    EXPECT_TRUE(popup->message->ActiveSelf());
    EXPECT_FALSE(popup->buttonReceive->ActiveSelf());
    EXPECT_TRUE(logs.Contains("Checking : 0; ReceiveStreakCount:1"));
}

TEST_F(DailyRewardTest, TheStreakMovesOnNextDayAndStartsAgainAfterAMissedDay) {
    // Hours vary on purpose: days are compared by date, not elapsed time. Day 1 at 10:00 to day 2
    // at 0:00 is 14 hours and day 2 at 0:00 to day 3 at 23:00 is 47, yet both continue the streak.
    const struct {
        const char* what;
        int day;  // the day the game starts on
        int hour;
        int streakDay;  // today's streak day, 0-based
    } steps[] = {
        {"day 1", 1, 10, 0},        {"just after midnight", 2, 0, 1}, {"late the next day", 3, 23, 2},
        {"a day skipped", 5, 9, 0}, {"next day again", 6, 9, 1},      {"two days skipped", 9, 9, 0},
    };
    for (const auto& s : steps) {
        StartOn(Day(s.day, s.hour));
        EXPECT_EQ(manager->CurrentStreakIndex(), s.streakDay) << s.what;
        Collect();
        // The pointer difference gives the step's position, so the expected total is 1 after the
        // first step and 6 after the last. It needs s to be a reference into steps; a copy would
        // have an unrelated address.
        EXPECT_EQ(Total(), (&s - steps) + 1) << s.what;
    }
    EXPECT_EQ(Total(), 6);
    // The first reward is paid on days 1, 5 and 9, the second on days 2 and 6, and the third on
    // day 3.
    EXPECT_EQ(paid[0], 3);
    EXPECT_EQ(paid[1], 2);
    EXPECT_EQ(paid[2], 1);
}

TEST_F(DailyRewardTest, PastTheListTheLastDayRepeatsAndTheWindowSlides) {
    StartOn(Day(1));
    // Streak days collected 0..9 by hand: today is day 10.
    manager->SetBeginDateIndexGotReward(Rewards::DailyRewardManager::GetDateIndexFromBeginTime(Day(1)));
    // Begin at day 1 and last at day 10 make ten collected days. On day 11 the last one was
    // yesterday, so Setup keeps the streak and today has index 10.
    manager->SetLastDateIndexGotReward(Rewards::DailyRewardManager::GetDateIndexFromBeginTime(Day(10)));
    StartOn(Day(11));
    EXPECT_EQ(manager->CurrentStreakIndex(), 10);
    // Seven rewards end at index 6, and later streak days reuse that one.
    EXPECT_EQ(manager->GetReward(10), manager->GetReward(6));
    popup->Open();
    // Seven tiles show days 6 to 12, with today, 10, third from the end, so two coming days stay
    // visible.
    EXPECT_EQ(popup->items.front()->DayIndex(), 6);
    EXPECT_EQ(popup->items.back()->DayIndex(), 12);
    EXPECT_EQ(popup->items.back()->dayXView->text, "Day 13");
    EXPECT_TRUE(popup->items.front()->Received());
    EXPECT_EQ(Today()->DayIndex(), 10);
    popup->ClickReceive();
    gift->Close();
    EXPECT_EQ(paid[6], 1);
    // Early in a streak the window starts at day 0.
    StartOn(Day(30));
    // These days are set after Setup has run, so Open has to work from the values as they now
    // stand. Days 28 and 29 are collected, which makes day 30 index 2, too early for the window to
    // slide.
    manager->SetBeginDateIndexGotReward(Rewards::DailyRewardManager::GetDateIndexFromBeginTime(Day(28)));
    manager->SetLastDateIndexGotReward(Rewards::DailyRewardManager::GetDateIndexFromBeginTime(Day(29)));
    popup->Open();
    EXPECT_EQ(popup->items.front()->DayIndex(), 0);
    EXPECT_EQ(Today()->DayIndex(), 2);
    EXPECT_EQ(popup->items.front()->dayXView->text, "Day 1");
}

TEST_F(DailyRewardTest, TheStreakCollectsTodaysDayOnlyAndOnlyOnce) {
    Rewards::IDailyRewardData* reward = nullptr;
    EXPECT_FALSE(manager->Collect(1, reward));  // tomorrow's
    EXPECT_TRUE(manager->Collect(0, reward));
    EXPECT_EQ(reward, manager->listData[0].Get());
    EXPECT_FALSE(manager->Collect(0, reward));
    // A refused collect also clears the out parameter, so the reward of the successful call before
    // it cannot be paid again by a caller that looks only at the pointer.
    EXPECT_EQ(reward, nullptr);
    // Shown yesterday, pressed after midnight: the day shown is no longer today's.
    Clock::Freeze(Day(2));
    // No Setup follows the clock change here or below: Collect itself has to compare the requested
    // day with the current date.
    EXPECT_FALSE(manager->Collect(0, reward));
    EXPECT_TRUE(manager->Collect(1, reward));
    // Two days missed: the streak starts again, and day 1's reward is today's.
    Clock::Freeze(Day(5));
    EXPECT_FALSE(manager->Collect(3, reward));
    EXPECT_TRUE(manager->Collect(0, reward));
    EXPECT_EQ(reward, manager->listData[0].Get());
}

// FirstDayShown is static and takes plain numbers, so no fixture is needed. All the cases fit
// max(0, today - (items - 3)): 4 of 7 gives 0, 5 of 7 gives 1 and 10 of 5 gives 8, so a window
// that has slid ends two days after today.
TEST(DailyRewardWindowTest, TheWindowCentresTodayOnceThereAreDaysBeforeIt) {
    const struct {
        int today, items, first;
    } cases[] = {{0, 7, 0}, {3, 7, 0}, {4, 7, 0}, {5, 7, 1}, {10, 7, 6}, {10, 5, 8}, {10, 6, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(Rewards::DailyRewardManager::FirstDayShown(c.today, c.items), c.first)
            << c.today << " of " << c.items;
}

TEST_F(DailyRewardTest, EachDayPaysExactlyOnceWhateverIsPressed) {
    popup->Open();
    // The streak is at its first day, so the window starts at index 0 and the second tile is
    // tomorrow's.
    ItemView* tomorrow = popup->items[1].Get();
    popup->OnClickItem(*tomorrow);
    EXPECT_FALSE(gift->Showing()) << "a future day";
    popup->ClickReceive();
    popup->ClickReceive();  // a second press as the popup closes
    ASSERT_TRUE(gift->Showing());
    // The first closing pays double, two calls of the same listener. The two closings after it
    // must find nothing left to pay, whichever button they stand for.
    gift->CloseDouble();
    gift->Close();
    gift->CloseDouble();
    EXPECT_EQ(paid[0], 2);
    EXPECT_EQ(Total(), 2);
    // Today again, from the tile or the button: nothing.
    popup->Open();
    popup->OnClickItem(*Today());
    popup->ClickReceive();
    EXPECT_FALSE(gift->Showing());
    // A later start on the same day, and the clock put back a day: still nothing.
    StartOn(Day(1, 22));
    popup->Open();
    popup->ClickReceive();
    // With the clock back a day, the last collected day is today + 1. That must count neither as a
    // missed day, which would restart the streak and pay again, nor as a damaged save.
    StartOn(Day(0, 22));
    popup->Open();
    popup->ClickReceive();
    EXPECT_FALSE(gift->Showing());
    EXPECT_EQ(Total(), 2);
    // Forward a year: a new streak, one reward.
    StartOn(Day(366));
    EXPECT_EQ(manager->CurrentStreakIndex(), 0);
    Collect();
    EXPECT_EQ(paid[0], 3);
    EXPECT_EQ(Total(), 3);
}

// While the gift popup is busy, a press on receive must leave both its callbacks and the day
// untouched. The later press succeeds without reopening the daily popup, which shows that the
// first neither closed it nor used up the day.
TEST_F(DailyRewardTest, AnotherGiftOnScreenKeepsItsPayout) {
    int earlier = 0;
    gift->OpenGolds(
        5, [&] { ++earlier; }, [&] { ++earlier; });
    popup->Open();
    popup->ClickReceive();
    gift->Close();
    EXPECT_EQ(earlier, 1);
    EXPECT_EQ(Total(), 0) << "nothing was collected while the other gift showed";
    popup->ClickReceive();
    gift->Close();
    EXPECT_EQ(paid[0], 1);
}

// The game left open over two midnights: the streak must not count the missed day as taken.
TEST_F(DailyRewardTest, AGameLeftOpenPastAMissedDayStartsTheStreakAgain) {
    StartOn(Day(1));
    Collect();
    StartOn(Day(2));
    Collect();
    Clock::Freeze(Day(4));  // no new start: the same run
    // Opening must notice the gap by itself, as Setup last ran on day 2.
    popup->Open();
    EXPECT_EQ(Today()->DayIndex(), 0);
    popup->ClickReceive();
    gift->Close();
    EXPECT_EQ(paid[0], 2) << "day 1 of a new streak, not day 4 of one with a gap";
    // Rules out both wrong answers: carrying on after two collected days would pay index 2, and
    // counting calendar days since day 1 would pay index 3.
    EXPECT_EQ(paid[2] + paid[3], 0);
    EXPECT_EQ(manager->StreakCount(), 1);
}

// The entry's red dot follows a collect, the level gate and midnight, and an idle game is not
// woken for it in between: its only deadline is the next midnight.
TEST_F(DailyRewardTest, TheEntryDotIsDueOnlyAtACollectTheLevelOrMidnight) {
    auto* level = MakeSaved<DataManager::SavedDataIntObject>("Level", 0);
    Platform::GameObject* entry = scene().CreateObject("DailyEntry");
    entry->SetActive(false);
    auto* view = entry->AddComponent<Ui::PopupDailyReward::DailyRewardEntryView>();
    view->redDot = entry->CreateChild("RedDot");
    view->manager = manager;
    view->levelIndex = level;
    view->requireLevelIndex = 1;
    entry->SetActive(true);
    Frames(1);
    EXPECT_FALSE(view->redDot->ActiveSelf()) << "below the level";
    level->SetValue(1);
    // No frame runs between the level change and this check, so the dot has to react to the
    // value's change and not to a poll.
    EXPECT_TRUE(view->redDot->ActiveSelf()) << "the level reached lights it at once";

    const Platform::World::TaskWake wake = world.NextTaskWake();
    // A task due in every frame would keep an idle game awake, so the wait must be a single
    // deadline: 14 hours, or 50400 seconds.
    EXPECT_FALSE(wake.everyFrame);
    EXPECT_NEAR(wake.seconds, 14 * 3600.0, 1e-6) << "from 10:00 to midnight";
    Collect();
    Frames(1);
    EXPECT_FALSE(view->redDot->ActiveSelf()) << "taken: off in the next frame";
    // Day(2) is 10:00, so this is 23:59:59 on day 1. The frames that follow do not move the frozen
    // clock.
    Clock::Freeze(Day(2).AddHours(-10).AddSeconds(-1));
    Frames(120);
    EXPECT_FALSE(view->redDot->ActiveSelf()) << "a second before midnight";
    Clock::Freeze(Day(2, 0));
    Frames(1);
    EXPECT_TRUE(view->redDot->ActiveSelf()) << "midnight lights it";
    // Having fired at midnight, the watch must set itself again for the following one, a full 24
    // hours away.
    EXPECT_NEAR(world.NextTaskWake().seconds, 24 * 3600.0, 1e-6);
}

TEST_F(DailyRewardTest, ItOpensByItselfOnceARunASecondAfterTheFirstQualifyingBoard) {
    auto* level = MakeSaved<DataManager::SavedDataIntObject>("Level", 0);
    Platform::GameObject* g = scene().CreateObject("AutoShow");
    g->SetActive(false);
    auto* autoShow = g->AddComponent<Ui::PopupDailyReward::AutoShowDailyReward>();
    autoShow->data = manager;
    autoShow->levelIndexStore = level;
    autoShow->requireLevelIndex = 1;
    int opened = 0;
    autoShow->action.AddListener([&] { ++opened; });
    g->SetActive(true);
    autoShow->OnBoardGenerate(nullptr);
    Frames(120);
    EXPECT_EQ(opened, 0) << "below the level";
    // A board below the required level must not use up the run's one check, or reaching the level
    // later would open nothing.
    EXPECT_FALSE(autoShow->CheckedToday());
    level->SetValue(1);
    autoShow->OnBoardGenerate(nullptr);
    Frames(50);
    EXPECT_EQ(opened, 0) << "a second later, not at once";
    autoShow->OnBoardGenerate(nullptr);  // another board meanwhile
    // This makes 70 frames since the first qualifying board but only 20 since the second. Opening
    // now shows that the second board did not restart the wait, and the count staying at 1 below
    // shows that it did not start another.
    Frames(20);
    EXPECT_EQ(opened, 1);
    autoShow->OnBoardGenerate(nullptr);
    Frames(120);
    EXPECT_EQ(opened, 1) << "once per run";
    // Collected already: a new run opens nothing.
    Collect();
    Platform::GameObject* g2 = scene().CreateObject("AutoShow2");
    g2->SetActive(false);
    auto* again = g2->AddComponent<Ui::PopupDailyReward::AutoShowDailyReward>();
    again->data = manager;
    again->levelIndexStore = level;
    again->action.AddListener([&] { ++opened; });
    g2->SetActive(true);
    again->OnBoardGenerate(nullptr);
    Frames(120);
    // Unlike a level that is too low, a reward already taken does complete the check; the 120
    // frames outlast the delay, so a late opening would be caught.
    EXPECT_TRUE(again->CheckedToday());
    EXPECT_EQ(opened, 1);
}

}  // namespace

namespace {

// Saved days outside 0 to today + 1 must be replaced by defaults, or the reward could stay out of
// reach until that date. The second case has a valid begin and the largest 32-bit last day, where
// adding 1 would overflow.
TEST_F(DailyRewardTest, ASavedDayAfterTomorrowIsDamageAndTheRewardIsThereTodayAndAfter) {
    const int today = Rewards::DailyRewardManager::GetDateIndexFromBeginTime(Day(1));
    const struct {
        const char* what;
        std::int32_t begin;
        std::int32_t last;
    } cases[] = {
        {"a run a hundred years ahead", 776480, 776483},
        {"the largest day there is", today, INT32_MAX},
        {"before the first day", -3, -1},
    };
    for (const auto& c : cases) {
        // Logs and counters start afresh for each case, so an earlier case's message or payouts
        // cannot satisfy the checks.
        logs.Clear();
        for (int& p : paid) p = 0;
        // Written straight into the store's data, past the manager's setters, as a damaged save
        // would be found at the next start.
        store->data.SetData(Rewards::DailyRewardManager::kBegin, c.begin);
        store->data.SetData(Rewards::DailyRewardManager::kLast, c.last);
        // Three starts in a row show that the repair lasts: the streak index must go 0, 1, 2 with
        // one payout a day, not restart at each launch.
        for (int day = 1; day <= 3; ++day) {
            StartOn(Day(day));
            EXPECT_EQ(manager->CurrentStreakIndex(), day - 1) << c.what << " day " << day;
            Collect();
            EXPECT_EQ(Total(), day) << c.what << " day " << day;
        }
        // The message comes from the first start, so its upper limit is day 1's index + 1. The
        // extra day leaves room for a clock put back by one day.
        EXPECT_TRUE(logs.Contains(
            "Damaged save value: Value of key \"LastDateIndexGotReward\" is " + std::to_string(c.last) +
            (c.last < 0 ? ", below 0" : ", above " + std::to_string(today + 1)) + "; using the default"))
            << c.what;
    }
}

}  // namespace
