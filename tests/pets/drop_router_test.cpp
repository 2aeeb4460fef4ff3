// The drop routing rule on its own: which drops become the advertisement's bonus drop, hearts and
// gold counted together, and the gap a heart waits for.
#include "pets/drop_router.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Pet::DropRouter;
using Drop = DropRouter::Drop;

// A run of drops: 'g' gold, 'h' heart, each at the time given; the drops expected back.
struct DropRun {
    const char* what;
    std::string drops;
    double at;
    std::string expected;  // 'G' gold, 'H' heart, 'B' bonus
};

TEST(DropRouterTest, DropsTurnIntoTheBonusByTheCountAndTheHeartsGap) {
    const DropRun runs[] = {
        {"ten gold, then the eleventh is the bonus", "ggggggggggg", 0, "GGGGGGGGGGB"},
        {"the count starts again after a bonus", "gggggggggggg", 0, "GGGGGGGGGGBG"},
        {"hearts before the gap never turn", "gggggghh", 59, "GGGGGGHH"},
        {"from six drops a heart after the gap is the bonus", "gggggghh", 60, "GGGGGGBH"},
        {"a heart needs six drops before it, even after the gap", "ggggghh", 600, "GGGGGHB"},
        {"hearts count towards the gold's eleventh", "hhhhhggggggg", 0, "HHHHHGGGGGBG"},
    };
    for (const DropRun& run : runs) {
        DropRouter router;
        std::string got;
        for (char d : run.drops) {
            const Drop drop = d == 'g' ? router.RouteGold(run.at) : router.RouteHeart(run.at, 60);
            got += drop == Drop::Gold ? 'G' : drop == Drop::Heart ? 'H' : 'B';
        }
        EXPECT_EQ(got, run.expected) << run.what;
    }
}

TEST(DropRouterTest, ABonusAskedForDirectlyResetsTheCountAndTheGap) {
    DropRouter router;
    for (int i = 0; i < 8; ++i) router.RouteGold(0);
    router.BonusMade(100);
    EXPECT_EQ(router.Count(), 0);
    EXPECT_DOUBLE_EQ(router.LastBonusTime(), 100);
    for (int i = 0; i < 6; ++i) router.RouteGold(100);
    EXPECT_EQ(router.RouteHeart(159, 60), Drop::Heart);
    EXPECT_EQ(router.RouteHeart(160, 60), Drop::Bonus);
}

}  // namespace
