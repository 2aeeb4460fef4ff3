/*
 * Every gold purchase goes through one payment routine: check the price, run the hand-over, take
 * the gold, ask for a save. Eggs and food differ only in the hand-over they pass in. A sale is
 * split in two for its caller: Pay credits the proceeds, while HandOver removes the pet and asks
 * for the save.
 */
#include "pets/purchases.h"

#include "persistence/data_manager.h"
#include "services/analytic_controller.h"

namespace Pet {

bool Purchase::CanAfford(const DataManager::IMoneyStore* gold, DataManager::Money price) {
    return gold && price <= gold->Money();
}

bool Purchase::Pay(DataManager::IMoneyStore* gold, DataManager::Money price,
                   const std::function<void()>& handOver) {
    if (!CanAfford(gold, price)) return false;
    if (handOver) handOver();
    // With 100 gold and a price of 30, a hand-over that adds 20 leaves 90; a balance kept from the
    // check would give 70 and lose the 20.
    gold->SetMoney(gold->Money() - price);
    // Gold spent on something the player would not want to buy twice: on disk soon, not at the
    // level's end.
    DataManager::DataManager::SaveSoon();
    return true;
}

void EggPurchase::HandOver(IEggData& egg) {
    Analytics::AnalyticControllerExtension::LogBuyEgg(egg);
    egg.Buy();
}

bool EggPurchase::Buy(IEggData& egg, DataManager::IMoneyStore& gold) {
    return Purchase::Pay(&gold, egg.Cost(), [&egg] { HandOver(egg); });
}

IEggData* EggPurchase::Cheapest(const std::vector<IEggData*>& eggs) {
    IEggData* cheapest = nullptr;
    // Null and owned kinds are passed over: costs of 20 (owned), 50, 30 and 30 give the first 30.
    for (IEggData* egg : eggs)
        if (egg && !egg->Owned() &&
            (!cheapest || static_cast<double>(egg->Cost()) < static_cast<double>(cheapest->Cost())))
            cheapest = egg;
    return cheapest;
}

void FoodPurchase::HandOver(IFoodData& food) {
    Analytics::AnalyticControllerExtension::LogBuyPetFood();
    food.Buy();
}

bool FoodPurchase::Buy(IFoodData& food, DataManager::IMoneyStore& gold) {
    return Purchase::Pay(&gold, food.Cost(), [&food] { HandOver(food); });
}

bool PetSale::CanSell(IPetUpgradeData* species) {
    return species && species->HaveOwned();
}

PetSale::Proceeds PetSale::ProceedsOf(const IPetUpgradeData& species) {
    return {species.GoldSellBonus(), species.HeartSellBonus()};
}

std::optional<PetSale::Proceeds> PetSale::Pay(IPetUpgradeData& species, DataManager::IMoneyStore* gold,
                                              DataManager::IMoneyStore* hearts) {
    if (!CanSell(&species)) return std::nullopt;
    const Proceeds proceeds = ProceedsOf(species);
    if (gold) gold->SetMoney(gold->Money() + proceeds.gold);
    if (hearts) hearts->SetMoney(hearts->Money() + proceeds.hearts);
    return proceeds;
}

// Belongs after Pay, which refuses a species that no longer has an owned pet.
void PetSale::HandOver(IPetUpgradeData& species) {
    species.RemovePet();
    DataManager::DataManager::SaveSoon();
}

}  // namespace Pet
