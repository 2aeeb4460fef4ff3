/*
 * Computes the current time as a replaceable source plus an offset, both kept in one shared state.
 * SetSource() and Freeze() swap the source and leave the offset alone, so a frozen clock still
 * moves with Advance(). Reset() clears both.
 */
#include "platform/clock.h"

namespace Platform {
namespace {
struct ClockState {
    std::function<DateTime()> source;
    TimeSpan offset;
};
ClockState& State() {
    static ClockState s;
    return s;
}
}  // namespace

DateTime Clock::Now() {
    auto& s = State();
    const DateTime base = s.source ? s.source() : DateTime::NowSystem();
    return base.Add(s.offset);
}

DateTime Clock::UtcNow() {
    auto& s = State();
    // The offset is added here because this path bypasses Now(); the other path gets it from
    // Now().
    if (!s.source) return DateTime::UtcNowSystem().Add(s.offset);
    // A simulated clock has no time zone: local and universal time coincide.
    return DateTime(Now().Ticks(), DateTimeKind::Utc);
}

void Clock::SetSource(std::function<DateTime()> localNow) {
    State().source = std::move(localNow);
}
void Clock::Freeze(DateTime localNow) {
    State().source = [localNow] { return localNow; };
}
void Clock::SetOffset(TimeSpan offset) {
    State().offset = offset;
}
void Clock::Advance(TimeSpan by) {
    State().offset = State().offset + by;
}
TimeSpan Clock::Offset() {
    return State().offset;
}
void Clock::Reset() {
    State() = ClockState{};
}

}  // namespace Platform
