#pragma once
// A fresh, deterministic world per test: fixed frame time, seeded random source, frozen
// clock, no data assets left over from another test.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"

namespace TestSupport {

constexpr float kFrame = 1.0f / 60.0f;

class WorldTest : public ::testing::Test {
  protected:
    WorldTest();
    ~WorldTest() override;

    Platform::Scene& scene() { return *world.ActiveScene(); }
    void Frames(int n) { world.RunFrames(n, kFrame); }
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 6000) {
        return world.RunUntil(done, maxFrames, kFrame);
    }

    Platform::World world;
    Platform::LogCapture logs;
};

}  // namespace TestSupport
