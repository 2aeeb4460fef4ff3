/*
 * Pins down the arithmetic of DateTime and TimeSpan, both counted in ticks of 100 ns, with dates
 * starting at 1 January of year 1. Calendar parts are turned into ticks and read back, raw 64-bit
 * values are split into ticks and kind, and sums are pushed past both ends of the range to see
 * them clamp. Expected values are mostly written out as literals, so a mistake shared by both
 * directions of a conversion still shows. Only the last test depends on the system clock.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cmath>

using Platform::DateTime;
using Platform::DateTimeKind;
using Platform::TimeSpan;

TEST(DateTime, CalendarPartsRoundTrip) {
    struct Case {
        int y, mo, d, h, mi, s;
        std::int64_t ticks;
    };
    // The last row is 9999999 below MaxTicks because a second holds 10,000,000 ticks and MaxTicks
    // is the final one of that second. The row for 2000 covers a century year that does have a
    // leap day.
    const std::vector<Case> cases = {
        {1, 1, 1, 0, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, DateTime::UnixEpochTicks},
        {2000, 2, 29, 12, 0, 0, 630874224000000000},
        {2024, 12, 31, 23, 59, 59, 638712863990000000},
        {9999, 12, 31, 23, 59, 59, DateTime::MaxTicks - 9999999},
    };
    for (const Case& c : cases) {
        const DateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(t.Ticks(), c.ticks) << c.y;
        EXPECT_EQ(t.Year(), c.y);
        EXPECT_EQ(t.Month(), c.mo);
        EXPECT_EQ(t.Day(), c.d);
        EXPECT_EQ(t.Hour(), c.h);
        EXPECT_EQ(t.Minute(), c.mi);
        EXPECT_EQ(t.Second(), c.s);
        // Whole days since tick 0, with the first day as 0; the remainder is the time of day,
        // which Date() cuts off.
        EXPECT_EQ(t.DayIndex(), c.ticks / TimeSpan::TicksPerDay);
        EXPECT_EQ(t.Date().Ticks(), c.ticks - c.ticks % TimeSpan::TicksPerDay);
    }
    // 31 days of January, 29 of February and 1 make 61, so the count starts at 1 and includes the
    // leap day.
    EXPECT_EQ(DateTime(2024, 3, 1).DayOfYear(), 61);
    EXPECT_EQ(DateTime(2024, 5, 1).DayOfWeek(), 3);  // a Wednesday
}

TEST(DateTime, ImpossibleDatesAreRefused) {
    // 1900 divides by 100 but not by 400 and so has no 29 February, unlike 2000 below. Each date
    // is tried both ways: TryCreate comes back empty, the constructor throws.
    for (auto [y, m, d] : std::vector<std::tuple<int, int, int>>{
             {2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {0, 1, 1}, {10000, 1, 1}, {2024, 4, 31}}) {
        EXPECT_FALSE(DateTime::TryCreate(y, m, d)) << y << "-" << m << "-" << d;
        EXPECT_THROW(DateTime(y, m, d), std::out_of_range);
    }
    EXPECT_TRUE(DateTime::TryCreate(2000, 2, 29));
    // Hour 24 is refused, not carried into the next day.
    EXPECT_FALSE(DateTime::TryCreate(2024, 1, 1, 24));
}

TEST(DateTime, RawBitsKeepTheKindIncludingTheAmbiguousLocalPattern) {
    // The values differ only in their top two bits: 00, 01, 10 and 11. Both 10 and 11 read as
    // Local, so Raw() must give back the stored bits; rebuilding them from Kind() would lose the
    // difference.
    const std::uint64_t raws[] = {0x08d7d6e5b0c4e000ull, 0x48d7d6e5b0c4e000ull, 0x88d7d6e5b0c4e000ull,
                                  0xc8d7d6e5b0c4e000ull};
    const DateTimeKind kinds[] = {DateTimeKind::Unspecified, DateTimeKind::Utc, DateTimeKind::Local,
                                  DateTimeKind::Local};
    for (int i = 0; i < 4; ++i) {
        const auto t = DateTime::FromRaw(raws[i]);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Raw(), raws[i]);
        EXPECT_EQ(t->Kind(), kinds[i]);
        EXPECT_EQ(t->Ticks(), 0x08d7d6e5b0c4e000ll);
    }
    // One past MaxTicks still fits below the two kind bits, so it is refused for its range.
    EXPECT_FALSE(DateTime::FromRaw(static_cast<std::uint64_t>(DateTime::MaxTicks) + 1));
    EXPECT_EQ(*DateTime::FromRaw(raws[1]), *DateTime::FromRaw(raws[2]));  // instants compare by ticks
}

TEST(DateTime, ArithmeticSaturatesAtTheEnds) {
    EXPECT_EQ(DateTime::MaxValue() + TimeSpan::FromDays(1), DateTime::MaxValue());
    EXPECT_EQ(DateTime::MinValue() - TimeSpan::FromDays(1), DateTime::MinValue());
    EXPECT_EQ(DateTime::MaxValue() + TimeSpan::MaxValue(), DateTime::MaxValue());
    EXPECT_EQ(DateTime::MinValue() + TimeSpan::MinValue(), DateTime::MinValue());
    // TryAdd reports leaving the range with an empty result, where the operators above clamp.
    EXPECT_FALSE(DateTime::MaxValue().TryAdd(TimeSpan(1)));
    EXPECT_TRUE(DateTime::MaxValue().TryAdd(TimeSpan(-1)));
    EXPECT_EQ(TimeSpan::MaxValue() + TimeSpan(1), TimeSpan::MaxValue());
    EXPECT_EQ(TimeSpan::MinValue() - TimeSpan(1), TimeSpan::MinValue());
    // The negative side reaches one tick further than the positive, so the exact negation doesn't
    // fit into 64 bits and is clamped.
    EXPECT_EQ(-TimeSpan::MinValue(), TimeSpan::MaxValue());
    EXPECT_EQ((DateTime::MaxValue() - DateTime::MinValue()).Ticks(), DateTime::MaxTicks);
    const DateTime local(2024, 5, 1, 0, 0, 0, DateTimeKind::Local);
    EXPECT_EQ((local + TimeSpan::FromHours(25)).Kind(), DateTimeKind::Local);
}

TEST(TimeSpan, FromValuesRoundToMillisecondsAndSaturate) {
    // Rounded to whole milliseconds first: 1.0004 s becomes 1000 ms or 10,000,000 ticks, 1.0006 s
    // becomes 1001 ms or 10,010,000.
    EXPECT_EQ(TimeSpan::FromSeconds(1.0004).Ticks(), 10'000'000);
    EXPECT_EQ(TimeSpan::FromSeconds(1.0006).Ticks(), 10'010'000);
    EXPECT_EQ(TimeSpan::FromMinutes(-1.5).Ticks(), -900'000'000);
    // Doubles beyond the 64-bit range clamp by sign and NaN becomes zero; converting them straight
    // to an integer would be undefined behaviour.
    EXPECT_EQ(TimeSpan::FromDays(1e300), TimeSpan::MaxValue());
    EXPECT_EQ(TimeSpan::FromDays(-1e300), TimeSpan::MinValue());
    EXPECT_EQ(TimeSpan::FromHours(std::nan("")), TimeSpan::Zero());
    const TimeSpan t(1, 2, 3, 4, 5);
    EXPECT_EQ(t.Days(), 1);
    EXPECT_EQ(t.Hours(), 2);
    EXPECT_EQ(t.Minutes(), 3);
    EXPECT_EQ(t.Seconds(), 4);
    EXPECT_EQ(t.Milliseconds(), 5);
    EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(90).TotalHours(), 1.5);
    // The fraction has seven digits, one tick being the last place: 5 ms are 50,000 ticks. Days
    // and fraction are left out when zero, as the next check shows.
    EXPECT_EQ(t.ToString(), "1.02:03:04.0050000");
    EXPECT_EQ((-TimeSpan::FromMinutes(3)).ToString(), "-00:03:00");
    EXPECT_EQ(TimeSpan::MinValue().ToString(), "-10675199.02:48:05.4775808");
}

TEST(DateTime, TextForms) {
    const DateTime t(2024, 5, 1, 7, 8, 9, DateTimeKind::Utc);
    EXPECT_EQ(t.ToString(), "05/01/2024 07:08:09");
    EXPECT_EQ(t.AddMilliseconds(12).ToIsoString(), "2024-05-01T07:08:09.0120000Z");
}

TEST(DateTime, SystemClockIsSane) {
    const DateTime utc = DateTime::UtcNowSystem();
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_GE(utc.Year(), 2024);
    const DateTime local = DateTime::NowSystem();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    // Local time is at most 14 hours away from UTC, so 15 leaves room. The difference is taken on
    // ticks and ignores the kind.
    EXPECT_LT((local - utc).Duration(), TimeSpan::FromHours(15));
    EXPECT_LT((local.ToUniversalTime() - utc).Duration(), TimeSpan::FromMinutes(1));
}
