/*
 * Implements durations and dates as arithmetic on 64-bit tick counts. TimeSpan sums saturate at
 * the int64 limits, and Compose() then clamps DateTime ticks to the calendar range before packing
 * the kind above them. Calendar parts are not stored: SplitDate() recomputes them from the ticks,
 * reversing the day count made in TryCreate(), and both rely on the same cumulative month tables.
 * Code that must keep the kind bits exactly as stored writes _data directly instead of rebuilding
 * the value through Kind().
 */
#include "platform/datetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace Platform {
namespace {

// The largest whole millisecond count whose ticks still fit in 64 bits: 922,337,203,685,477.
constexpr std::int64_t kMaxMilliseconds = INT64_MAX / TimeSpan::TicksPerMillisecond;
// Entry m is the number of days before month m + 1, and entry 12 is the length of the year. The
// difference between entries m and m - 1 is therefore the length of month m.
constexpr int kDaysTo365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysTo366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which end was passed.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

// Rounds to whole milliseconds the way the original runtime does, then converts to ticks; saturates.
std::int64_t IntervalTicks(double value, double scale) {
    // NaN fails both range checks below and would reach the integer cast, which is undefined for
    // it.
    if (std::isnan(value)) return 0;
    // Adding a signed half before the truncating cast rounds halves away from zero.
    // FromSeconds(1.0006) gives 1000.6 + 0.5 = 1001.1, cut to 1001 ms or 10,010,000 ticks; -1.0006
    // gives -1001 ms.
    const double millis = value * scale + (value >= 0 ? 0.5 : -0.5);
    // The limits are tested while the value is still a double, since casting one that does not fit
    // is undefined. Infinities end here too.
    if (millis >= static_cast<double>(kMaxMilliseconds)) return INT64_MAX;
    if (millis <= -static_cast<double>(kMaxMilliseconds)) return INT64_MIN;
    return static_cast<std::int64_t>(millis) * TimeSpan::TicksPerMillisecond;
}

std::int64_t ClampTicks(std::int64_t ticks) {
    if (ticks < DateTime::MinTicks) return DateTime::MinTicks;
    if (ticks > DateTime::MaxTicks) return DateTime::MaxTicks;
    return ticks;
}

std::uint64_t Compose(std::int64_t ticks, std::uint64_t kindBits) {
    // Clamping first keeps the ticks non-negative and below bit 62, so they cannot spill into the
    // kind bits.
    return static_cast<std::uint64_t>(ClampTicks(ticks)) | (kindBits << DateTime::KindShift);
}

// Offset of local time from UTC at the given UTC instant, in ticks.
std::int64_t LocalOffsetTicksAtUtc(std::int64_t utcTicks) {
    const std::int64_t secs = (utcTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
    std::time_t t = 0;
    if (secs < static_cast<std::int64_t>(std::numeric_limits<std::time_t>::min()) ||
        secs > static_cast<std::int64_t>(std::numeric_limits<std::time_t>::max()))
        return 0;
    t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return 0;
    // tm_gmtoff is in seconds east of UTC and includes daylight saving at that instant; two hours
    // east gives 7200 s, or 72,000,000,000 ticks.
    return static_cast<std::int64_t>(tm.tm_gmtoff) * TimeSpan::TicksPerSecond;
}

struct DateParts {
    int year, month, day, dayOfYear;
};

// Peels whole 400-, 100-, 4- and 1-year cycles off the day number, leaving n as the zero-based day
// of the year. Day 730178 splits into 4, 3, 24 and 3 with 59 left, which is year 1600 + 300 + 96 +
// 3 + 1 = 2000 and, in the leap table, 29 February.
DateParts SplitDate(std::int64_t ticks) {
    int n = static_cast<int>(ticks / TimeSpan::TicksPerDay);
    const int y400 = n / 146097;
    n -= y400 * 146097;
    int y100 = n / 36524;
    // A 400-year cycle is one day longer than four centuries of 36524 days, so its last day (n =
    // 146096) divides to 4 and has to stay in the fourth century.
    if (y100 == 4) y100 = 3;
    n -= y100 * 36524;
    const int y4 = n / 1461;
    n -= y4 * 1461;
    int y1 = n / 365;
    // The same correction for the last day of a leap year: 1460 / 365 is 4, but the day belongs to
    // the fourth year.
    if (y1 == 4) y1 = 3;
    n -= y1 * 365;
    // y1 counts from 0, so 3 is a year divisible by 4. When y4 is 24 it is also a century year,
    // which is leap only in the last century of the 400.
    const bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int* days = leap ? kDaysTo366 : kDaysTo365;
    // Dividing by 32, more than the longest month, gives a starting month that is never too late;
    // the loop then moves forward. In a common year n = 59 starts at month 2, and since 59 >=
    // days[2] it becomes 1 March.
    int m = (n >> 5) + 1;
    while (n >= days[m]) ++m;
    return {y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1, m, n - days[m - 1] + 1, n + 1};
}

}  // namespace

// ---- TimeSpan ----

TimeSpan::TimeSpan(int hours, int minutes, int seconds) : TimeSpan(0, hours, minutes, seconds, 0) {}

// Parts are summed with their signs, so they can offset each other: 1 hour and -30 minutes make
// 1,800,000 ms.
TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds) {
    // The parts are ints, so the sum in milliseconds fits comfortably in 64 bits before scaling.
    const std::int64_t totalMs =
        (static_cast<std::int64_t>(days) * 3600 * 24 + static_cast<std::int64_t>(hours) * 3600 +
         static_cast<std::int64_t>(minutes) * 60 + seconds) *
            1000 +
        milliseconds;
    if (totalMs > kMaxMilliseconds)
        _ticks = INT64_MAX;
    else if (totalMs < -kMaxMilliseconds)
        _ticks = INT64_MIN;
    else
        _ticks = totalMs * TicksPerMillisecond;
}

TimeSpan TimeSpan::FromDays(double value) {
    return TimeSpan(IntervalTicks(value, 86'400'000.0));
}
TimeSpan TimeSpan::FromHours(double value) {
    return TimeSpan(IntervalTicks(value, 3'600'000.0));
}
TimeSpan TimeSpan::FromMinutes(double value) {
    return TimeSpan(IntervalTicks(value, 60'000.0));
}
TimeSpan TimeSpan::FromSeconds(double value) {
    return TimeSpan(IntervalTicks(value, 1000.0));
}
TimeSpan TimeSpan::FromMilliseconds(double value) {
    return TimeSpan(IntervalTicks(value, 1.0));
}

double TimeSpan::TotalMilliseconds() const {
    const double ms = static_cast<double>(_ticks) / TicksPerMillisecond;
    // Drops the fraction at the extremes: MaxValue() divides to about 922,337,203,685,477.58 and
    // is reported as 922,337,203,685,477.
    if (ms > static_cast<double>(kMaxMilliseconds)) return static_cast<double>(kMaxMilliseconds);
    if (ms < -static_cast<double>(kMaxMilliseconds)) return -static_cast<double>(kMaxMilliseconds);
    return ms;
}

TimeSpan TimeSpan::Duration() const {
    return _ticks >= 0 ? *this : -*this;
}
TimeSpan TimeSpan::operator-() const {
    // INT64_MIN has no positive counterpart, so it maps to INT64_MAX; Duration() relies on this
    // for its own saturation.
    return TimeSpan(_ticks == INT64_MIN ? INT64_MAX : -_ticks);
}
TimeSpan TimeSpan::operator+(TimeSpan other) const {
    return TimeSpan(SaturatingAdd(_ticks, other._ticks));
}
TimeSpan TimeSpan::operator-(TimeSpan other) const {
    std::int64_t r = 0;
    // A difference overflows only when the operands have opposite signs, so subtracting a negative
    // value can only have passed the upper end.
    if (__builtin_sub_overflow(_ticks, other._ticks, &r)) r = other._ticks < 0 ? INT64_MAX : INT64_MIN;
    return TimeSpan(r);
}

std::string TimeSpan::ToString() const {
    // Work in unsigned magnitude so INT64_MIN prints too.
    const bool negative = _ticks < 0;
    const std::uint64_t mag =
        negative ? 0 - static_cast<std::uint64_t>(_ticks) : static_cast<std::uint64_t>(_ticks);
    const std::uint64_t tpd = static_cast<std::uint64_t>(TicksPerDay);
    const std::uint64_t days = mag / tpd;
    std::uint64_t rest = mag % tpd;
    const unsigned hours = static_cast<unsigned>(rest / TicksPerHour);
    rest %= TicksPerHour;
    const unsigned minutes = static_cast<unsigned>(rest / TicksPerMinute);
    rest %= TicksPerMinute;
    const unsigned seconds = static_cast<unsigned>(rest / TicksPerSecond);
    const unsigned fraction = static_cast<unsigned>(rest % TicksPerSecond);
    char buf[64];
    int len = std::snprintf(buf, sizeof buf, "%s", negative ? "-" : "");
    // Days and fraction are printed only when non-zero: minus one and a half days gives
    // "-1.12:00:00", and 1.5 seconds gives "00:00:01.5000000".
    if (days != 0)
        len += std::snprintf(buf + len, sizeof buf - static_cast<std::size_t>(len), "%llu.",
                             static_cast<unsigned long long>(days));
    len += std::snprintf(buf + len, sizeof buf - static_cast<std::size_t>(len), "%02u:%02u:%02u", hours,
                         minutes, seconds);
    if (fraction != 0)
        std::snprintf(buf + len, sizeof buf - static_cast<std::size_t>(len), ".%07u", fraction);
    return buf;
}

// ---- DateTime ----

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind)
    : _data(Compose(ticks, static_cast<std::uint64_t>(kind))) {}

DateTime::DateTime(int year, int month, int day, DateTimeKind kind)
    : DateTime(year, month, day, 0, 0, 0, 0, kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : DateTime(year, month, day, hour, minute, second, 0, kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind) {
    const auto value = TryCreate(year, month, day, hour, minute, second, millisecond, kind);
    if (!value) throw std::out_of_range("DateTime: date or time component out of range");
    _data = value->_data;
}

std::optional<DateTime> DateTime::TryCreate(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond, DateTimeKind kind) {
    // DaysInMonth() returns 0 for a bad year or month, so testing it first also protects the table
    // lookup by month below.
    const int dim = DaysInMonth(year, month);
    if (dim == 0 || day < 1 || day > dim || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        return std::nullopt;
    const int* days = IsLeapYear(year) ? kDaysTo366 : kDaysTo365;
    const std::int64_t y = year - 1;
    // Counts the days before this date, with a leap day for each earlier year divisible by 4,
    // except centuries not divisible by 400. For 29 February 2000: 1999 * 365 + 499 - 19 + 4 + 31
    // + 28 = 730178.
    const std::int64_t n = y * 365 + y / 4 - y / 100 + y / 400 + days[month - 1] + day - 1;
    const std::int64_t ticks = n * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
                               minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
                               millisecond * TimeSpan::TicksPerMillisecond;
    return DateTime(ticks, kind);
}

std::optional<DateTime> DateTime::FromRaw(std::uint64_t raw) {
    if (static_cast<std::int64_t>(raw & TicksMask) > MaxTicks) return std::nullopt;
    DateTime d;
    // Stored as is, because the tick constructor takes a DateTimeKind and Kind() would turn the
    // pattern 0b11 into plain Local.
    d._data = raw;
    return d;
}

DateTime DateTime::UtcNowSystem() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(since);
    return DateTime(UnixEpochTicks + ticks.count(), DateTimeKind::Utc);
}

DateTime DateTime::NowSystem() {
    return UtcNowSystem().ToLocalTime();
}

bool DateTime::IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DateTime::DaysInMonth(int year, int month) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return 0;
    const int* days = IsLeapYear(year) ? kDaysTo366 : kDaysTo365;
    return days[month] - days[month - 1];
}

DateTimeKind DateTime::Kind() const {
    switch (_data >> KindShift) {
        case 0:
            return DateTimeKind::Unspecified;
        case 1:
            return DateTimeKind::Utc;
        // Both 0b10 and 0b11 read as Local. Passing this result back to a constructor, as Add()
        // does, is what reduces 0b11 to 0b10.
        default:
            return DateTimeKind::Local;
    }
}

int DateTime::Year() const {
    return SplitDate(Ticks()).year;
}
int DateTime::Month() const {
    return SplitDate(Ticks()).month;
}
int DateTime::Day() const {
    return SplitDate(Ticks()).day;
}
int DateTime::DayOfYear() const {
    return SplitDate(Ticks()).dayOfYear;
}
int DateTime::DayOfWeek() const {
    // Day 0, 1 January of year 1, is a Monday, hence the + 1 with Sunday as 0. Day 730178 gives
    // 730179 % 7 = 2, a Tuesday.
    return static_cast<int>((Ticks() / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::Date() const {
    DateTime d;
    // Copies the kind bits straight from the word, so 0b11 survives, unlike in Add().
    d._data = (_data & KindMask) | static_cast<std::uint64_t>(Ticks() - Ticks() % TimeSpan::TicksPerDay);
    return d;
}

DateTime DateTime::Add(TimeSpan span) const {
    // Limits apply twice: the sum saturates at 64 bits, then the constructor clamps it to the date
    // range. Adding a day to MaxValue() gives MaxValue() again.
    return DateTime(SaturatingAdd(Ticks(), span.Ticks()), Kind());
}

std::optional<DateTime> DateTime::TryAdd(TimeSpan span) const {
    std::int64_t r = 0;
    if (__builtin_add_overflow(Ticks(), span.Ticks(), &r) || r < MinTicks || r > MaxTicks)
        return std::nullopt;
    return DateTime(r, Kind());
}

DateTime DateTime::AddDays(double value) const {
    return Add(TimeSpan(IntervalTicks(value, 86'400'000.0)));
}
DateTime DateTime::AddHours(double value) const {
    return Add(TimeSpan(IntervalTicks(value, 3'600'000.0)));
}
DateTime DateTime::AddMinutes(double value) const {
    return Add(TimeSpan(IntervalTicks(value, 60'000.0)));
}
DateTime DateTime::AddSeconds(double value) const {
    return Add(TimeSpan(IntervalTicks(value, 1000.0)));
}
DateTime DateTime::AddMilliseconds(double value) const {
    return Add(TimeSpan(IntervalTicks(value, 1.0)));
}

DateTime DateTime::ToUniversalTime() const {
    if (Kind() == DateTimeKind::Utc) return *this;
    // Guess the offset from the local reading, then correct it once at the resulting instant.
    std::int64_t utc = Ticks() - LocalOffsetTicksAtUtc(Ticks());
    // This differs from the first guess only when the offset changed between the two instants
    // looked up, as around a daylight saving switch.
    utc = Ticks() - LocalOffsetTicksAtUtc(utc);
    return DateTime(utc, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (Kind() == DateTimeKind::Local) return *this;
    // An Unspecified value is read as UTC here but as local time in ToUniversalTime(), so the two
    // are not inverses for it.
    return DateTime(SaturatingAdd(Ticks(), LocalOffsetTicksAtUtc(Ticks())), DateTimeKind::Local);
}

std::string DateTime::ToString() const {
    const DateParts p = SplitDate(Ticks());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", p.month, p.day, p.year, Hour(), Minute(),
                  Second());
    return buf;
}

std::string DateTime::ToIsoString() const {
    const DateParts p = SplitDate(Ticks());
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07d%s", p.year, p.month, p.day, Hour(),
                  Minute(), Second(), static_cast<int>(Ticks() % TimeSpan::TicksPerSecond),
                  Kind() == DateTimeKind::Utc ? "Z" : "");
    return buf;
}

}  // namespace Platform
