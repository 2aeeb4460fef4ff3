/*
 * Turns the farm, wheel and daily reward tables into upper bounds on the hearts a player can gain.
 * LoadHeartsCeiling reads the tables, and ReckonHeartsCeiling does the arithmetic without touching
 * files. Problems gather in the caller's list while the figures are reckoned regardless, so the
 * list has to be checked before they are used.
 */
#include "scenes/hearts_ceiling.h"

#include <algorithm>

#include "pets/pet_roster.h"

namespace Content {

namespace {

// The largest hearts prize of a table, as the double gift pays it.
double BestHeartsPrize(const std::vector<Rewards::RewardEntry>& entries) {
    // Stays 0 when the table has no hearts entry; hearts counts of 5 and 20 give 40.
    int best = 0;
    for (const auto& e : entries)
        if (e.kind == Rewards::RewardKind::Hearts) best = std::max(best, e.count);
    return 2.0 * best;
}

}  // namespace

HeartsCeiling ReckonHeartsCeiling(const Pet::FarmCatalogue& farm, const Rewards::SpinTable& wheel,
                                  const Rewards::DailyTable& daily, int farmSlots) {
    // The maxima are taken separately and may come from different breeds. Speeds 1 and 2, stacks
    // 30 and 10, a best sale of 50 and 4 slots give perSecond 8, freshFarm 120 and sale 80.
    double fastest = 0, fullest = 0, bestSale = 0;
    for (const auto& s : farm.species) {
        fastest = std::max(fastest, static_cast<double>(s.petGoldGenerateSpeed));
        fullest = std::max(fullest, s.goldValueToDrop);
    }
    for (const auto& row : farm.sellHearts) bestSale = std::max(bestSale, row.value);
    const double slots = std::max(0, farmSlots);
    HeartsCeiling out;
    out.perSecond = slots * fastest;
    out.freshFarm = slots * fullest;
    out.sale = bestSale + fullest;
    out.wheelPrize = BestHeartsPrize(wheel.sectors);
    out.dailyReward = BestHeartsPrize(daily.days);
    return out;
}

HeartsCeiling LoadHeartsCeiling(const std::string& contentDir, std::vector<std::string>& problems) {
    const Pet::FarmCatalogue farm = Pet::LoadFarmCatalogue(contentDir, problems);
    const Rewards::SpinTable wheel = Rewards::ReadSpinTable(contentDir, problems);
    const Rewards::DailyTable daily = Rewards::ReadDailyTable(contentDir, problems);
    return ReckonHeartsCeiling(farm, wheel, daily, Pet::PetRoster::kMaxShown);
}

}  // namespace Content
