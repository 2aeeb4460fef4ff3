#pragma once
// The device's wall clock, injectable and offsettable: tests (and a player who changes the
// device clock) are simulated by moving it.
#include <functional>

#include "platform/datetime.h"

namespace Platform {

class Clock {
  public:
    // Local time now, as the game sees it (source + offset).
    static DateTime Now();
    static DateTime UtcNow();
    // Whole days from 1 January of year 1 to today's local date.
    static std::int64_t TodayIndex() { return Now().DayIndex(); }

    // Replaces the source of "now" (local time); null restores the system clock.
    static void SetSource(std::function<DateTime()> localNow);
    // Fixes the clock at an instant (tests); same as a source that returns it.
    static void Freeze(DateTime localNow);
    // Shifts the clock, as a player changing the device time does.
    static void SetOffset(TimeSpan offset);
    static void Advance(TimeSpan by);
    static TimeSpan Offset();
    static void Reset();
};

}  // namespace Platform
