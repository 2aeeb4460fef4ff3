#pragma once
// How fast a player can come by hearts, reckoned from the farm's and the rewards' tables: what
// the score server holds every report to. Hearts come from four places only: the pets' heart
// drops (a pet fills its stack at its breed's speed while it walks and drops the whole stack),
// a sale (its table's hearts), and the wheel's and the daily reward's hearts prizes (doubled by
// the double gift). The farm walks at most `Pet::PetRoster::kMaxShown` pets, so that many
// of the fastest breed is the most the farm can ever produce, however many are owned.
#include <string>
#include <vector>

#include "pets/catalogue.h"
#include "rewards/reward_tables.h"

namespace Content {

struct HeartsCeiling {
    // Every slot of the farm filled with the fastest breed, walking all the time.
    double perSecond = 0;
    // Hearts that come at once rather than at a rate, each the most one such moment pays: the
    // farm shown afresh (every pet starts a run with a full stack), a sale (its hearts, and the
    // full stack of the pet that takes the slot), a wheel prize and a daily reward.
    double freshFarm = 0;
    double sale = 0;
    double wheelPrize = 0;
    double dailyReward = 0;

    // What one report may carry beyond the rate: one of each of them.
    double Lumps() const { return freshFarm + sale + wheelPrize + dailyReward; }
};

HeartsCeiling ReckonHeartsCeiling(const Pet::FarmCatalogue& farm, const Rewards::SpinTable& wheel,
                                  const Rewards::DailyTable& daily, int farmSlots);
// From <contentDir>/pets/farm.json and rewards/; problems name the file and field.
HeartsCeiling LoadHeartsCeiling(const std::string& contentDir, std::vector<std::string>& problems);

}  // namespace Content
