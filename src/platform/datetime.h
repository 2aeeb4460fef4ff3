#pragma once
// Wall-clock value types with 100 ns ticks counted from 0001-01-01 00:00:00, the representation the save
// files carry. DateTime keeps the raw 64-bit word (ticks in the low 62 bits, kind in the top 2), so a value
// read from a save and written back is bit-for-bit the same, including the "local, ambiguous DST hour" kind
// pattern 0b11. Arithmetic saturates at MinValue/MaxValue instead of overflowing; the largest date-time is
// a stored default in places, so adding to it must stay defined.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

enum class DateTimeKind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

class TimeSpan {
  public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = TicksPerMillisecond * 1000;
    static constexpr std::int64_t TicksPerMinute = TicksPerSecond * 60;
    static constexpr std::int64_t TicksPerHour = TicksPerMinute * 60;
    static constexpr std::int64_t TicksPerDay = TicksPerHour * 24;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : _ticks(ticks) {}
    // Components may be out of their usual range (90 minutes is fine); the total saturates.
    TimeSpan(int hours, int minutes, int seconds);
    TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0);

    static constexpr TimeSpan Zero() { return TimeSpan(0); }
    static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }
    static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }

    // Like the runtime the saves come from: the value is rounded to whole milliseconds; out-of-range and
    // NaN inputs saturate (NaN gives Zero).
    static TimeSpan FromDays(double value);
    static TimeSpan FromHours(double value);
    static TimeSpan FromMinutes(double value);
    static TimeSpan FromSeconds(double value);
    static TimeSpan FromMilliseconds(double value);
    static constexpr TimeSpan FromTicks(std::int64_t ticks) { return TimeSpan(ticks); }

    constexpr std::int64_t Ticks() const { return _ticks; }
    constexpr int Days() const { return static_cast<int>(_ticks / TicksPerDay); }
    constexpr int Hours() const { return static_cast<int>((_ticks / TicksPerHour) % 24); }
    constexpr int Minutes() const { return static_cast<int>((_ticks / TicksPerMinute) % 60); }
    constexpr int Seconds() const { return static_cast<int>((_ticks / TicksPerSecond) % 60); }
    constexpr int Milliseconds() const { return static_cast<int>((_ticks / TicksPerMillisecond) % 1000); }

    double TotalDays() const { return static_cast<double>(_ticks) / TicksPerDay; }
    double TotalHours() const { return static_cast<double>(_ticks) / TicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(_ticks) / TicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(_ticks) / TicksPerSecond; }
    double TotalMilliseconds() const;

    TimeSpan Duration() const;  // absolute value, saturating at MaxValue
    TimeSpan operator-() const;
    TimeSpan operator+(TimeSpan other) const;
    TimeSpan operator-(TimeSpan other) const;
    TimeSpan& operator+=(TimeSpan other) { return *this = *this + other; }
    TimeSpan& operator-=(TimeSpan other) { return *this = *this - other; }

    constexpr auto operator<=>(const TimeSpan&) const = default;

    // "[-][d.]hh:mm:ss[.fffffff]"
    std::string ToString() const;

  private:
    std::int64_t _ticks = 0;
};

class DateTime {
  public:
    static constexpr std::int64_t MinTicks = 0;
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;
    static constexpr std::uint64_t TicksMask = 0x3FFF'FFFF'FFFF'FFFFull;
    static constexpr std::uint64_t KindMask = 0xC000'0000'0000'0000ull;
    static constexpr int KindShift = 62;

    constexpr DateTime() = default;
    // Ticks outside [MinTicks, MaxTicks] are clamped.
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // Throws std::out_of_range for a date that does not exist (month 13, 30 February, hour 24 ...).
    DateTime(int year, int month, int day, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
             DateTimeKind kind = DateTimeKind::Unspecified);
    // Non-throwing form of the constructors above.
    static std::optional<DateTime> TryCreate(int year, int month, int day, int hour = 0, int minute = 0,
                                             int second = 0, int millisecond = 0,
                                             DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime MinValue() { return DateTime(MinTicks); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }

    // The exact 64-bit word as it sits in a save file. FromRaw rejects words whose tick part is beyond
    // MaxTicks (such a value cannot be a date); the kind bits are kept as they are, 0b11 included.
    static std::optional<DateTime> FromRaw(std::uint64_t raw);
    constexpr std::uint64_t Raw() const { return _data; }

    // The system clock. NowSystem is local time, using the C library's idea of the local UTC offset.
    static DateTime UtcNowSystem();
    static DateTime NowSystem();
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);  // 0 for an invalid month or year

    constexpr std::int64_t Ticks() const { return static_cast<std::int64_t>(_data & TicksMask); }
    DateTimeKind Kind() const;

    int Year() const;
    int Month() const;
    int Day() const;
    int DayOfYear() const;
    int DayOfWeek() const;  // 0 = Sunday
    int Hour() const { return static_cast<int>((Ticks() / TimeSpan::TicksPerHour) % 24); }
    int Minute() const { return static_cast<int>((Ticks() / TimeSpan::TicksPerMinute) % 60); }
    int Second() const { return static_cast<int>((Ticks() / TimeSpan::TicksPerSecond) % 60); }
    int Millisecond() const { return static_cast<int>((Ticks() / TimeSpan::TicksPerMillisecond) % 1000); }

    DateTime Date() const;  // midnight of the same day, same kind
    TimeSpan TimeOfDay() const { return TimeSpan(Ticks() % TimeSpan::TicksPerDay); }
    // Whole days from 0001-01-01 to this value's date: the day index the reward schedules count in.
    std::int64_t DayIndex() const { return Ticks() / TimeSpan::TicksPerDay; }

    // Saturating arithmetic; the kind is kept (an ambiguous-DST local value becomes plain local, since
    // the new instant is no longer in that hour as far as we know).
    DateTime Add(TimeSpan span) const;
    DateTime AddTicks(std::int64_t ticks) const { return Add(TimeSpan(ticks)); }
    DateTime AddDays(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMilliseconds(double value) const;
    // Reports instead of saturating: empty when the result would leave the representable range.
    std::optional<DateTime> TryAdd(TimeSpan span) const;

    DateTime operator+(TimeSpan span) const { return Add(span); }
    DateTime operator-(TimeSpan span) const { return Add(-span); }
    DateTime& operator+=(TimeSpan span) { return *this = Add(span); }
    DateTime& operator-=(TimeSpan span) { return *this = Add(-span); }
    TimeSpan operator-(DateTime other) const { return TimeSpan(Ticks() - other.Ticks()); }

    DateTime SpecifyKind(DateTimeKind kind) const { return DateTime(Ticks(), kind); }
    DateTime ToUniversalTime()
        const;  // Local -> Utc with the system offset; Utc stays; Unspecified is taken as local
    DateTime ToLocalTime() const;  // Utc/Unspecified -> Local; Local stays

    // Instants compare by ticks only, as the game's clock arithmetic expects; the kind is not part of it.
    bool operator==(const DateTime& other) const { return Ticks() == other.Ticks(); }
    std::strong_ordering operator<=>(const DateTime& other) const { return Ticks() <=> other.Ticks(); }

    // "MM/dd/yyyy HH:mm:ss" (invariant culture), for log lines.
    std::string ToString() const;
    // "yyyy-MM-ddTHH:mm:ss.fffffff" plus "Z" for Utc, for dumps.
    std::string ToIsoString() const;

  private:
    std::uint64_t _data = 0;
};

}  // namespace Platform
