// The autoplay bot and the time challenge: it accepts one every third level from the first that
// offers it and says how they went, and two stop moments bring a challenge on screen for a
// picture (the countdown running, the second-chance popup).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level_fixture.h"
#include "platform/app.h"
#include "puzzle/autoplay.h"
#include "puzzle/time_challenge.h"

using namespace Platform;

namespace {

using GameComponents::ShowingModeEnum;
using S = Puzzle::AutoplayStop;

TEST(AutoplayChallengeOptions, TheChallengeMomentsComeOffTheCommandLine) {
    for (const auto& [what, stop] :
         std::vector<std::pair<std::string, S>>{{"challenge", S::Challenge}, {"more-time", S::MoreTime}}) {
        std::vector<std::string> args = {"--autoplay-stop-at", what};
        Puzzle::AutoplayOptions o;
        std::string error;
        ASSERT_TRUE(Puzzle::ExtractAutoplayOptions(args, o, error)) << error;
        EXPECT_EQ(o.stopAt, stop) << what;
        EXPECT_TRUE(o.enabled);
        EXPECT_TRUE(args.empty());
    }
}

class AutoplayChallengeTest : public E2E::LevelGameTest {
  protected:
    ~AutoplayChallengeTest() override { Puzzle::AutoplaySettings() = {}; }

    long long Run(int startLevel, int levels, S stop) {
        Puzzle::AutoplayOptions& o = Puzzle::AutoplaySettings();
        o = {};
        o.enabled = true;
        o.startLevel = startLevel;
        o.levels = levels;
        o.stopAt = stop;
        if (stop == S::Challenge) o.stopPicks = 4;
        Restart();
        HeadlessBackend backend;
        AppOptions options;
        options.headless = true;
        options.frames = 40000;
        App app(world(), backend, options);
        EXPECT_TRUE(backend.Init(options));
        EXPECT_EQ(app.Run(), 0);
        return app.FramesRun();
    }
    Puzzle::AutoplayDriver* Driver() {
        return world().ActiveScene()->FindObjectOfType<Puzzle::AutoplayDriver>();
    }
    GameComponents::TimeChallengeArea* Area() {
        return world().ActiveScene()->FindObjectOfType<GameComponents::TimeChallengeArea>();
    }
};

TEST_F(AutoplayChallengeTest, EveryThirdLevelFromTheFirstOfferATakenChallengeIsWonAndCounted) {
    // Levels 6 to 9: the challenge is offered on each, taken on 6 and 9.
    const long long frames = Run(6, 4, S::None);
    EXPECT_LT(frames, 40000) << "the bot never finished";
    ASSERT_NE(Driver(), nullptr);
    ASSERT_EQ(Driver()->Cleared(), 4);
    EXPECT_EQ(Area()->ChallengesWon(), 2);
    EXPECT_EQ(Area()->ChallengesLost(), 0);
    const std::string summary = Driver()->Summary();
    EXPECT_NE(summary.find(", challenges won 2, lost 0"), std::string::npos) << summary;
    // The gold earned is the levels' and the two prizes', each paid once.
    double levels = 0;
    for (const auto& level : Driver()->Results()) levels += level.gold;
    EXPECT_GT(Driver()->GoldEarned(), levels);
}

TEST_F(AutoplayChallengeTest, TheStopMomentsLeaveTheCountdownOrTheSecondChanceOnScreen) {
    EXPECT_LT(Run(6, 0, S::Challenge), 40000);
    EXPECT_TRUE(world().QuitRequested());
    EXPECT_EQ(Area()->ShowingMode(), ShowingModeEnum::Progress);
    EXPECT_GT(Area()->timeProgress->Time(), 0);
    EXPECT_TRUE(ui().OpenPopups().empty());

    EXPECT_LT(Run(6, 0, S::MoreTime), 40000);
    EXPECT_TRUE(world().QuitRequested());
    EXPECT_EQ(ui().OpenPopups(), std::vector<std::string>{"PopupWantMoreTime"});
    EXPECT_TRUE(Area()->AskingForMoreTime());
}

}  // namespace
