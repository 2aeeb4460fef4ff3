// The spin bank, the free-spin top-up, the wait label and the red dot, all worked out from the
// saved instant and a clock the tests move: midnights, daylight-saving jumps, skipped days, the
// clock put back a day and forward a year.
#include "rewards/spin_schedule.h"

#include <gtest/gtest.h>

#include <cmath>

#include "persistence/saved_value_fixture.h"
#include "platform/clock.h"
#include "rewards/button_open_spin_popup_view.h"
#include "rewards/free_spin_card_time_view.h"

namespace {

using Platform::Clock;
using Platform::DateTime;
using Platform::DateTimeKind;
using Platform::TimeSpan;

DateTime Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return DateTime(y, mo, d, h, mi, s, DateTimeKind::Local);
}

class SpinScheduleTest : public SavedValueTesting::SavedValueTest {
  protected:
    SpinScheduleTest() {
        Clock::Freeze(Local(2024, 3, 10, 12));
        bank = Platform::Assets::Create<Rewards::SpinTimeDataStore>("Bank");
        bank->sourceData = store;
        bank->dataKey = "Spin";
        bank->waitSeconds = 600;
        bank->buffSpinCount = 3;
        spinCount = MakeSaved<DataManager::SavedDataIntObject>("SpinCount", 0);
    }
    void At(DateTime t) { Clock::Freeze(t); }
    void Later(double seconds) { Clock::Freeze(Clock::Now().AddSeconds(seconds)); }
    Rewards::AutoIncreaseSpinCountInDay* TopUp() {
        // Wired before it becomes active, as a scene is built.
        Platform::GameObject* g = scene().CreateObject("TopUp");
        g->SetActive(false);
        auto* topUp = g->AddComponent<Rewards::AutoIncreaseSpinCountInDay>();
        topUp->dataStore = store;
        topUp->spinCount = spinCount;
        g->SetActive(true);
        return topUp;
    }
    // Everything a player could see must stay in range whatever the clock does.
    void ExpectSane(const char* when) {
        const int n = bank->AvailableSpinCount();
        EXPECT_GE(n, 0) << when;
        EXPECT_LE(n, bank->buffSpinCount) << when;
        const float p = bank->PercentToLevelUpSpinCount();
        EXPECT_GE(p, 0) << when;
        EXPECT_LE(p, 1) << when;
        EXPECT_EQ(Rewards::FormatWait(bank->TimeRemainToNextSpinCard()).find('-'), std::string::npos) << when;
        EXPECT_GE(spinCount->Value(), 0) << when;
    }

    Rewards::SpinTimeDataStore* bank = nullptr;
    DataManager::SavedDataIntObject* spinCount = nullptr;
};

TEST(DayIndexTest, CountsWholeLocalDaysAcrossMidnightsAndDaylightSaving) {
    EXPECT_EQ(Rewards::DayIndex(Local(2024, 1, 1)), 738885);
    EXPECT_EQ(Rewards::DayIndex(Local(2024, 3, 1)), 738945);
    EXPECT_EQ(Rewards::DayIndex(Local(1, 1, 1)), 0);
    // The last tick of a day and midnight after it.
    EXPECT_EQ(Rewards::DayIndex(Local(2024, 1, 1).AddTicks(TimeSpan::TicksPerDay - 1)), 738885);
    EXPECT_EQ(Rewards::DayIndex(Local(2024, 1, 2)), 738886);
    // A day of 23 or 25 hours by the wall clock is still one day.
    EXPECT_EQ(
        Rewards::DayIndex(Local(2024, 3, 31, 3, 0, 0)) - Rewards::DayIndex(Local(2024, 3, 30, 23, 0, 0)), 1);
    EXPECT_EQ(Rewards::DayIndex(Local(2024, 10, 27, 2, 30, 0)),
              Rewards::DayIndex(Local(2024, 10, 27, 23, 59, 59)));
}

TEST(FormatWaitTest, ShortUnderAnHourAndWithHoursFromOneHourOn) {
    const struct {
        TimeSpan wait;
        const char* shown;
    } cases[] = {
        {TimeSpan::Zero(), "00:00"},
        {TimeSpan(0, 0, 59), "00:59"},
        {TimeSpan(0, 5, 3), "05:03"},
        {TimeSpan(0, 59, 59), "59:59"},
        {TimeSpan(1, 0, 0), "01:00:00"},
        // This one used to read 05:03: an hour and more of waiting shown as five minutes.
        {TimeSpan(1, 5, 3), "01:05:03"},
        {TimeSpan(25, 0, 1), "25:00:01"},
        {TimeSpan::FromSeconds(599.9), "09:59"},
        {TimeSpan::FromSeconds(-1), "00:00"},
        {TimeSpan(-30, 0, 0), "00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Rewards::FormatWait(c.wait), c.shown) << c.wait.ToString();
}

TEST_F(SpinScheduleTest, AFirstReadBanksAFullBankAndStoresIt) {
    EXPECT_EQ(bank->AvailableSpinCount(), 3);
    EXPECT_FALSE(bank->MustWait());
    EXPECT_EQ(bank->TimeRemainToNextSpinCard(), TimeSpan::FromSeconds(-1));
    EXPECT_EQ(bank->PercentToLevelUpSpinCount(), 1);
    const DateTime stored = store->data.GetData<DateTime>("SpinTimeToAccessSpin", DateTime());
    EXPECT_EQ(stored, Local(2024, 3, 10, 12).AddSeconds(-1800));
    // Later reads keep the stored instant.
    Later(5000);
    EXPECT_EQ(bank->TimeToAccessSpin(), stored);
}

TEST_F(SpinScheduleTest, SpinsAreTakenAndEarnedBackOneWaitAtATime) {
    int changes = 0;
    auto sub = bank->OnAvailableSpinCountChanged.SubscribeScoped([&] { ++changes; });
    bank->OnUsedSpin();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bank->AvailableSpinCount(), 2);
    EXPECT_EQ(bank->TimeRemainToNextSpinCard(), TimeSpan::FromSeconds(599));
    bank->OnUsedSpin();
    EXPECT_EQ(bank->AvailableSpinCount(), 1);
    bank->OnUsedSpin();
    EXPECT_EQ(bank->AvailableSpinCount(), 0);
    EXPECT_TRUE(bank->MustWait());
    EXPECT_EQ(bank->TimeRemainToNextSpinCard(), bank->TimeWaitRemain());
    EXPECT_EQ(Rewards::FormatWait(bank->TimeWaitRemain()), "09:59");
    // The ceiling: one spin the moment the wait is over, not a whole wait later.
    Later(bank->TimeWaitRemain().TotalSeconds() + 0.001);
    EXPECT_FALSE(bank->MustWait());
    EXPECT_EQ(bank->AvailableSpinCount(), 1);
    Later(300);
    EXPECT_NEAR(bank->PercentToLevelUpSpinCount(), 0.5f, 0.01f);
    // An over-full bank reads as the cap and is cut back to it by the next spin.
    bank->AddMoreSpinCount(10);
    EXPECT_EQ(bank->AvailableSpinCount(), 3);
    bank->OnUsedSpin();
    EXPECT_EQ(bank->AvailableSpinCount(), 2);
}

TEST_F(SpinScheduleTest, WaitEventsFollowTheClock) {
    int status = 0, time = 0, count = 0;
    auto a = bank->OnWaitStatusChanged.SubscribeScoped([&] { ++status; });
    auto b = bank->OnWaitTimeChanged.SubscribeScoped([&] { ++time; });
    auto c = bank->OnAvailableSpinCountChanged.SubscribeScoped([&] { ++count; });
    Platform::GameObject* g = scene().CreateObject("Helper");
    g->SetActive(false);
    g->AddComponent<Rewards::SpinTimeDataStoreHelper>()->target = bank;
    g->SetActive(true);
    Frames(1);
    EXPECT_EQ(status, 1);  // the first pass always reports
    EXPECT_EQ(time, 0);
    for (int i = 0; i < 3; ++i) bank->OnUsedSpin();
    Frames(16);  // a quarter of a second
    EXPECT_EQ(status, 2);
    EXPECT_GE(time, 1);
    Later(600);
    Frames(16);
    EXPECT_EQ(status, 3);
    EXPECT_GT(count, 3);
}

// An idle game sleeps while the wheel's bank waits: the pump and the entry's timer are due only
// when the next spin is banked or the shown seconds change, never every few frames.
TEST_F(SpinScheduleTest, ThePumpAndTheTimerAreNotDueBeforeTheirNextChange) {
    int status = 0, count = 0;
    auto a = bank->OnWaitStatusChanged.SubscribeScoped([&] { ++status; });
    auto c = bank->OnAvailableSpinCountChanged.SubscribeScoped([&] { ++count; });
    Platform::GameObject* g = scene().CreateObject("Entry");
    g->SetActive(false);
    g->AddComponent<Rewards::SpinTimeDataStoreHelper>()->target = bank;
    auto* text = g->CreateChild("Text")->AddComponent<Platform::Text>();
    auto* view = g->AddComponent<Rewards::FreeSpinCardTimeView>();
    view->spinTimeDataStore = bank;
    view->detailsView = text;
    g->SetActive(true);
    Frames(1);
    EXPECT_TRUE(std::isinf(world.NextTaskWake().seconds)) << "a full bank has no deadline";
    EXPECT_FALSE(world.NextTaskWake().everyFrame);

    for (int i = 0; i < 3; ++i) bank->OnUsedSpin();
    Later(0.25);
    Frames(1);
    ASSERT_EQ(text->text, "09:58");
    const int statusBefore = status, countBefore = count;
    const Platform::World::TaskWake wake = world.NextTaskWake();
    EXPECT_FALSE(wake.everyFrame);
    EXPECT_NEAR(wake.seconds, 0.75, 1e-6) << "the timer's next second";
    EXPECT_EQ(view->NextRefresh(), Clock::Now().AddTicks(TimeSpan::FromSeconds(0.75).Ticks() + 1));
    EXPECT_EQ(bank->NextChange(), Clock::Now() + bank->TimeWaitRemain() + TimeSpan::FromTicks(1));
    // Frames on a clock that stands: nothing is due, so nothing is pumped or shown anew.
    Frames(600);
    EXPECT_EQ(status, statusBefore);
    EXPECT_EQ(count, countBefore);
    EXPECT_EQ(text->text, "09:58");
    Later(0.76);
    Frames(1);
    EXPECT_EQ(text->text, "09:57") << "the next second is shown at once";
    EXPECT_EQ(status, statusBefore);

    // The wait's end: the spin is banked and the pump reports it in that frame, not later.
    Later(bank->TimeWaitRemain().TotalSeconds() - 0.01);
    Frames(2);
    EXPECT_EQ(status, statusBefore) << "not before the end of the wait";
    Later(0.02);
    Frames(1);
    EXPECT_EQ(status, statusBefore + 1);
    EXPECT_GT(count, countBefore);
    EXPECT_EQ(bank->AvailableSpinCount(), 1);
}

TEST_F(SpinScheduleTest, TheClockMovedBackOrFarForwardKeepsEveryCountInRange) {
    for (int i = 0; i < 2; ++i) bank->OnUsedSpin();
    const struct {
        const char* when;
        double seconds;
    } moves[] = {{"back a day", -86400},
                 {"back a minute more", -60},
                 {"forward an hour", 3600},
                 {"forward a year", 365 * 86400.0},
                 {"back a year", -365 * 86400.0}};
    for (const auto& m : moves) {
        Later(m.seconds);
        ExpectSane(m.when);
        if (bank->MustWait()) {
            EXPECT_GT(bank->TimeWaitRemain(), TimeSpan::Zero()) << m.when;
        }
    }
    // Back a day: the player waits (and is told a wait of more than an hour in hours).
    At(Local(2024, 3, 10, 12));
    for (int i = 0; i < 3; ++i) bank->OnUsedSpin();
    Later(-86400);
    EXPECT_TRUE(bank->MustWait());
    EXPECT_EQ(bank->AvailableSpinCount(), 0);
    EXPECT_EQ(Rewards::FormatWait(bank->TimeWaitRemain()).size(), 8u);
    // Forward a year: the bank is full, never more.
    Later(2 * 365 * 86400.0);
    EXPECT_EQ(bank->AvailableSpinCount(), 3);
    bank->OnUsedSpin();
    EXPECT_EQ(bank->AvailableSpinCount(), 2);
}

TEST_F(SpinScheduleTest, DaylightSavingJumpsMoveTheWallClockAndNothingElse) {
    // Spring forward: 02:00 becomes 03:00, so an hour of waiting passes in a moment.
    At(Local(2024, 3, 31, 1, 55));
    for (int i = 0; i < 3; ++i) bank->OnUsedSpin();
    EXPECT_TRUE(bank->MustWait());
    At(Local(2024, 3, 31, 3, 0));
    EXPECT_EQ(bank->AvailableSpinCount(), 3);
    ExpectSane("after spring forward");
    // Fall back: 03:00 becomes 02:00 again; the spin just taken waits an hour longer.
    At(Local(2024, 10, 27, 2, 59));
    for (int i = 0; i < 3; ++i) bank->OnUsedSpin();
    At(Local(2024, 10, 27, 2, 1));
    EXPECT_TRUE(bank->MustWait());
    EXPECT_EQ(Rewards::FormatWait(bank->TimeWaitRemain()), "01:07:59");
    ExpectSane("after fall back");
    // The free spin of that day is given once, whatever the hour did.
    auto* topUp = TopUp();
    topUp->Check();
    At(Local(2024, 10, 27, 2, 59));
    spinCount->SetValue(0);
    EXPECT_FALSE(topUp->Check());
}

TEST_F(SpinScheduleTest, OneFreeSpinADayOnlyWhenNoneIsLeft) {
    At(Local(2024, 3, 10, 23, 59, 59));
    auto* topUp = TopUp();  // active at once: today's top-up
    EXPECT_EQ(spinCount->Value(), 1);
    EXPECT_EQ(topUp->LastDateIndexAdded(), Rewards::DayIndex(Local(2024, 3, 10)));
    spinCount->SetValue(0);
    EXPECT_FALSE(topUp->Check()) << "a second top-up on the same day";
    // Just past midnight: a new day.
    At(Local(2024, 3, 11));
    EXPECT_TRUE(topUp->Check());
    EXPECT_EQ(spinCount->Value(), 1);
    // A day that still holds a spin is used up without adding one; later that day gives nothing.
    At(Local(2024, 3, 12, 8));
    EXPECT_FALSE(topUp->Check());
    EXPECT_EQ(spinCount->Value(), 1);
    spinCount->SetValue(0);
    At(Local(2024, 3, 12, 20));
    EXPECT_FALSE(topUp->Check());
    // Two days skipped: one spin, never one per missed day.
    At(Local(2024, 3, 15, 9));
    EXPECT_TRUE(topUp->Check());
    EXPECT_EQ(spinCount->Value(), 1);
    spinCount->SetValue(0);
    // Back a day: nothing; forward a year: one.
    At(Local(2024, 3, 14, 9));
    EXPECT_FALSE(topUp->Check());
    At(Local(2025, 3, 15, 9));
    EXPECT_TRUE(topUp->Check());
    EXPECT_EQ(spinCount->Value(), 1);
}

TEST_F(SpinScheduleTest, TheWaitLabelShowsOnlyWhileThereIsSomethingToWaitFor) {
    Platform::GameObject* g = scene().CreateObject("Label");
    g->SetActive(false);
    auto* text = g->CreateChild("Text")->AddComponent<Platform::Text>();
    auto* view = g->AddComponent<Rewards::FreeSpinCardTimeView>();
    view->spinTimeDataStore = bank;
    view->detailsView = text;
    view->textFormFormat = "Next in {0} ({0})";
    g->SetActive(true);
    Frames(1);
    EXPECT_FALSE(text->gameObject()->ActiveSelf()) << "a full bank has nothing to wait for";
    bank->OnUsedSpin();
    Frames(16);
    EXPECT_TRUE(text->gameObject()->ActiveSelf());
    EXPECT_EQ(text->text, "Next in 09:59 (09:59)");
    // The entry's timer: only while the bank is empty.
    view->onlyWhileWaiting = true;
    view->Refresh();
    EXPECT_FALSE(text->gameObject()->ActiveSelf());
    bank->waitSeconds = 7200;
    bank->OnUsedSpin();
    bank->OnUsedSpin();
    view->Refresh();
    EXPECT_TRUE(text->gameObject()->ActiveSelf());
    EXPECT_EQ(text->text.substr(0, 8), "Next in ");
    EXPECT_EQ(text->text.size(), std::string("Next in 01:59:59 (01:59:59)").size()) << text->text;
}

TEST_F(SpinScheduleTest, TheRedDotNeedsTheLevelASpinToPayWithAndNoWait) {
    auto* level = MakeSaved<DataManager::SavedDataIntObject>("Level", 0);
    Platform::GameObject* g = scene().CreateObject("Entry");
    Platform::GameObject* dot = g->CreateChild("Dot");
    auto* view = g->AddComponent<Rewards::ButtonOpenSpinPopupView>();
    view->redDot = dot;
    view->requireLevelIndex = 1;
    view->spinCount = spinCount;
    view->levelIndex = level;
    view->spinTimeDataStore = bank;
    view->OnEnable();
    spinCount->SetValue(1);
    EXPECT_FALSE(dot->ActiveSelf()) << "below the level";
    level->SetValue(1);
    EXPECT_TRUE(dot->ActiveSelf());
    spinCount->SetValue(0);
    EXPECT_FALSE(dot->ActiveSelf()) << "no free spin and no advertisement";
    spinCount->SetValue(2);
    for (int i = 0; i < 3; ++i) bank->OnUsedSpin();
    bank->UpdateWaitStatus(false);
    EXPECT_FALSE(dot->ActiveSelf()) << "while waiting";
    Later(601);
    bank->UpdateWaitStatus(true);
    EXPECT_TRUE(dot->ActiveSelf());
}

}  // namespace

namespace {

// Runs at the clock a hundred years ahead leave saved instants that no wait could have set; back
// at the real date they are damage, not a lock on the wheel for a century.
TEST_F(SpinScheduleTest, ASavedInstantOrDayFurtherAheadThanAnyWaitIsDamage) {
    const DateTime now = Clock::Now();
    const std::string key = bank->Key();
    const struct {
        const char* what;
        DateTime saved;
        bool damaged;
    } cases[] = {
        {"the bank just emptied", now.AddSeconds(600), false},
        {"the longest wait and a day", now.AddSeconds(3 * 600 + 86400), false},
        {"a hundred years ahead", Local(2124, 3, 10, 12), true},
        {"the end of time", DateTime::MaxValue(), true},
    };
    for (const auto& c : cases) {
        logs.Clear();
        store->data.SetData(key, c.saved);
        EXPECT_EQ(bank->MustWait(), !c.damaged) << c.what;
        EXPECT_EQ(bank->AvailableSpinCount(), c.damaged ? 3 : 0) << c.what;
        EXPECT_EQ(logs.Count("Damaged save value: Value of key \"" + key + "\" is " + c.saved.ToIsoString() +
                             ", further ahead than any wait for a spin; using the default"),
                  c.damaged ? 1 : 0)
            << c.what;
        EXPECT_EQ(store->data.GetData<DateTime>(key, DateTime()) == c.saved, !c.damaged) << c.what;
    }
    // The daily top-up of free spins, left with a day index of 2124 or the largest there is.
    for (const std::int32_t saved :
         {static_cast<std::int32_t>(Rewards::DayIndex(Local(2124, 3, 10))), std::int32_t{INT32_MAX}}) {
        At(Local(2024, 3, 10, 12));
        store->data.SetData(Rewards::AutoIncreaseSpinCountInDay::kLastDateIndexAdded, saved);
        spinCount->SetValue(0);
        auto* topUp = TopUp();
        EXPECT_EQ(spinCount->Value(), 1) << saved;
        for (int day = 1; day <= 2; ++day) {
            spinCount->SetValue(0);
            Later(86400);
            EXPECT_TRUE(topUp->Check()) << saved << " day +" << day;
            EXPECT_EQ(spinCount->Value(), 1) << saved << " day +" << day;
        }
    }
}

}  // namespace
