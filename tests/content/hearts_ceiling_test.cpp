// What the score server holds reports to, reckoned from the farm's and the rewards' tables.
#include "scenes/hearts_ceiling.h"

#include <gtest/gtest.h>

#include "scenes/game_content.h"

namespace {

Pet::SpeciesSpec Breed(float speed, double stack) {
    Pet::SpeciesSpec s;
    s.petGoldGenerateSpeed = speed;
    s.goldValueToDrop = stack;
    return s;
}

Rewards::RewardEntry Prize(Rewards::RewardKind kind, int count) {
    Rewards::RewardEntry e;
    e.kind = kind;
    e.count = count;
    return e;
}

TEST(HeartsCeilingTest, TheShippedTablesGiveTheFarmsFastestRateAndWhatComesAtOnce) {
    std::vector<std::string> problems;
    const Content::HeartsCeiling c = Content::LoadHeartsCeiling(Content::ContentDir(), problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // 40 slots of unicorns (3.5 a second, stacks of 70); a legendary sale pays 100; the wheel's
    // and the daily reward's hearts prizes are 5 and 3, doubled.
    EXPECT_DOUBLE_EQ(c.perSecond, 140);
    EXPECT_DOUBLE_EQ(c.freshFarm, 2800);
    EXPECT_DOUBLE_EQ(c.sale, 170);
    EXPECT_DOUBLE_EQ(c.wheelPrize, 10);
    EXPECT_DOUBLE_EQ(c.dailyReward, 6);
}

TEST(HeartsCeilingTest, TheFastestBreedAndTheFullestStackMayBeTwoBreedsAndOnlyHeartsPrizesCount) {
    Pet::FarmCatalogue farm;
    farm.species = {Breed(2, 10), Breed(0.5f, 80)};
    farm.sellHearts = {{Pet::PetStar::Common, 5}, {Pet::PetStar::Rare, 25}};
    Rewards::SpinTable wheel;
    wheel.sectors = {Prize(Rewards::RewardKind::Gold, 500), Prize(Rewards::RewardKind::Hearts, 4)};
    Rewards::DailyTable daily;
    daily.days = {Prize(Rewards::RewardKind::BoosterUndo, 9)};
    const Content::HeartsCeiling c = Content::ReckonHeartsCeiling(farm, wheel, daily, 3);
    EXPECT_DOUBLE_EQ(c.perSecond, 6);
    EXPECT_DOUBLE_EQ(c.freshFarm, 240);
    EXPECT_DOUBLE_EQ(c.sale, 105);
    EXPECT_DOUBLE_EQ(c.wheelPrize, 8);
    EXPECT_DOUBLE_EQ(c.dailyReward, 0);
    EXPECT_DOUBLE_EQ(c.Lumps(), 240 + 105 + 8);
}

}  // namespace
