#pragma once
// The farm's economy rules, with no scene in them: what a purchase costs and when it is paid,
// which egg the buy-egg button prices, and what a sale pays. The shops' buttons, the egg spot and
// the sell popup only call these.
#include <functional>
#include <optional>
#include <vector>

#include "persistence/money.h"
#include "pets/i_pets.h"

namespace Pet {

// One purchase paid in gold: the goods are handed over first and the price taken after, so the
// goods' listeners (the egg spot, a shop row) see the purchase before the gold moves.
class Purchase {
  public:
    static bool CanAfford(const DataManager::IMoneyStore* gold, DataManager::Money price);
    // False, and nothing handed over or taken, when the gold does not reach. The gold is read
    // again after the hand-over: a listener may have moved it meanwhile.
    static bool Pay(DataManager::IMoneyStore* gold, DataManager::Money price,
                    const std::function<void()>& handOver);
};

// Buying an egg: every kind is on sale at any time for its own price, and a bought egg waits
// owned until the egg spot is free.
class EggPurchase {
  public:
    // Hands the egg over (counted for analytics), without its price.
    static void HandOver(IEggData& egg);
    static bool Buy(IEggData& egg, DataManager::IMoneyStore& gold);
    // The cheapest kind not owned yet (the price the buy-egg button shows); null when every kind
    // is owned. Equal prices keep the catalogue's order.
    static IEggData* Cheapest(const std::vector<IEggData*>& eggs);
};

// Buying food: one unit at the food's price.
class FoodPurchase {
  public:
    static void HandOver(IFoodData& food);
    static bool Buy(IFoodData& food, DataManager::IMoneyStore& gold);
};

// Selling one pet of a species: the species' sale table pays gold and hearts exactly, and the
// oldest pet leaves.
class PetSale {
  public:
    struct Proceeds {
        DataManager::Money gold;
        DataManager::Money hearts;
    };
    static bool CanSell(IPetUpgradeData* species);
    static Proceeds ProceedsOf(const IPetUpgradeData& species);
    // Pays the proceeds into the stores given (either may be missing); nothing for a species
    // with no pet to sell.
    static std::optional<Proceeds> Pay(IPetUpgradeData& species, DataManager::IMoneyStore* gold,
                                       DataManager::IMoneyStore* hearts);
    // The pet goes (the oldest of the species), and the sale is on disk soon.
    static void HandOver(IPetUpgradeData& species);
};

}  // namespace Pet
