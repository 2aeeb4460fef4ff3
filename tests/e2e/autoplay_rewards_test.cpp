// The autoplay bot and the wheel's payouts: a time skip the wheel hands out is an offer the bot
// must answer, or the run waits under it for ever.
#include <gtest/gtest.h>

#include "level_fixture.h"
#include "platform/app.h"
#include "puzzle/autoplay.h"
#include "rewards/gifts.h"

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

}  // namespace
