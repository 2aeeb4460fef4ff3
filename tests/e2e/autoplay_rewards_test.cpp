// The autoplay bot and the wheel's payouts: a time skip the wheel hands out is an offer the bot
// must answer, or the run waits under it for ever.
#include <gtest/gtest.h>

#include "level_fixture.h"
#include "platform/app.h"
#include "puzzle/autoplay.h"
#include "rewards/popup_time_travel.h"
#include "shell/autoplay_errands.h"

using namespace Platform;

namespace {

class AutoplayRewardsTest : public E2E::LevelGameTest {
  protected:
    ~AutoplayRewardsTest() override { Puzzle::AutoplaySettings() = {}; }
};

TEST_F(AutoplayRewardsTest, ATimeSkipOfferOnScreenIsPutAwayAndTheRunGoesOn) {
    Puzzle::AutoplayOptions& o = Puzzle::AutoplaySettings();
    o = {};
    o.enabled = true;
    o.startLevel = 3;
    o.levels = 1;
    Restart();
    auto* offer = world().ActiveScene()->FindObjectOfType<Ui::PopupTimeTravel>(true);
    ASSERT_NE(offer, nullptr);
    offer->Open(nullptr);
    HeadlessBackend backend;
    AppOptions options;
    options.headless = true;
    options.frames = 40000;
    App app(world(), backend, options);
    ASSERT_TRUE(backend.Init(options));
    EXPECT_EQ(app.Run(), 0);
    EXPECT_LT(app.FramesRun(), 40000) << "the bot waited under the offer";
    EXPECT_FALSE(offer->Showing());
    auto* driver = world().ActiveScene()->FindObjectOfType<Puzzle::AutoplayDriver>();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->Cleared(), 1);
}

// An errand that never says it is done (something it waits for never comes) is left after its
// step limit with a log line naming the level, and the run plays its level and ends.
TEST_F(AutoplayRewardsTest, AnErrandThatNeverFinishesIsLeftAndTheRunEnds) {
    struct Stuck : Shell::IAutoplayErrand {
        void Begin(int) override {}
        bool Step(Shell::AutoplayHands&) override {
            ++steps;
            return true;
        }
        std::string Summary() const override { return {}; }
        int steps = 0;
    } stuck;
    Puzzle::AutoplayOptions& o = Puzzle::AutoplaySettings();
    o = {};
    o.enabled = true;
    o.startLevel = 3;
    o.levels = 1;
    Restart();
    Shell::JoinAutoplay(&stuck);
    HeadlessBackend backend;
    AppOptions options;
    options.headless = true;
    options.frames = 40000;
    App app(world(), backend, options);
    ASSERT_TRUE(backend.Init(options));
    EXPECT_EQ(app.Run(), 0);
    Shell::LeaveAutoplay(&stuck);
    EXPECT_LT(app.FramesRun(), 40000) << "the bot waited on the errand for ever";
    EXPECT_EQ(stuck.steps, Shell::kErrandStepLimit);
    EXPECT_TRUE(logs.Contains(LogLevel::Warning,
                              "autoplay: an errand did not finish in 7200 steps on level index 3; it is left "
                              "for this level"));
    auto* driver = world().ActiveScene()->FindObjectOfType<Puzzle::AutoplayDriver>();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->Cleared(), 1);
}

}  // namespace
