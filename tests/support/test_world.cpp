/*
 * Puts the process-wide assets, random source, clock and log into a known state before each test,
 * with time frozen at 09:00 on 23 December 2026.
 */
#include "support/test_world.h"

#include "platform/datetime.h"
#include "platform/object.h"

namespace TestSupport {

WorldTest::WorldTest() {
    Platform::Assets::Clear();
    Platform::Random::Seed(12345);
    Platform::Clock::Reset();
    Platform::Clock::Freeze(Platform::DateTime(2026, 12, 23, Platform::DateTimeKind::Local).AddHours(9));
    Platform::Log::SetEnabled(false);
    world.CreateScene("Test");
}

WorldTest::~WorldTest() {
    Platform::Clock::Reset();
    Platform::Log::SetEnabled(true);
}

}  // namespace TestSupport
