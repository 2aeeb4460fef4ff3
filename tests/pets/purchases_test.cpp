// The farm's economy rules on their own: a purchase hands over before it takes the gold, a price
// the gold does not reach buys nothing, the price the buy-egg button shows, and a sale's exact pay.
#include "pets/purchases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "farm_fixture.h"

namespace FarmTesting {
namespace {

using PurchaseTest = FarmTest;

TEST_F(PurchaseTest, APriceBuysOnlyWhenTheGoldReachesItAndNothingMovesOtherwise) {
    // Around the price of 300 of eggRare: just below, exactly reached, and above by a fraction.
    // Exactly enough gold buys and leaves 0.
    const struct {
        double gold;
        bool bought;
    } cases[] = {{299, false}, {300, true}, {300.5, true}, {0, false}};
    for (const auto& c : cases) {
        gold->SetMoney(c.gold);
        // A successful round leaves the egg owned, so ownership is reset before each case.
        eggRare->SetOwned(false);
        EXPECT_EQ(Pet::EggPurchase::Buy(*eggRare, *gold), c.bought) << c.gold;
        EXPECT_EQ(eggRare->Owned(), c.bought) << c.gold;
        EXPECT_DOUBLE_EQ(static_cast<double>(gold->Money()), c.bought ? c.gold - 300 : c.gold) << c.gold;
    }
    int handedOver = 0;
    // Without a wallet the purchase fails before the callback runs, so no goods are given away for
    // nothing.
    EXPECT_FALSE(Pet::Purchase::Pay(nullptr, 1, [&] { ++handedOver; }));
    EXPECT_EQ(handedOver, 0);
}

TEST_F(PurchaseTest, TheGoodsComeBeforeTheGoldGoesAndTheGoldIsReadAfterThem) {
    gold->SetMoney(100);
    std::vector<std::string> order;
    // Every change of the gold is written to the same list as the egg, so the first entry shows
    // which came first.
    gold->SubscribeOnMoneyChanged([&] { order.push_back("gold " + std::to_string(gold->Value())); });
    eggCommon->OnEggBought.Subscribe([&] {
        order.push_back("egg");
        // A listener of the purchase pays a bonus meanwhile: it is kept.
        gold->SetMoney(gold->Money() + 40);
    });
    ASSERT_TRUE(Pet::EggPurchase::Buy(*eggCommon, *gold));
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "egg");
    // Traced: 100, then the listener makes it 140, then the price of 100 goes off and 40 is left.
    // A balance read before the hand-over would end at 0 and lose the bonus.
    EXPECT_DOUBLE_EQ(static_cast<double>(gold->Money()), 40);

    gold->SetMoney(25);
    carrot->SetOwned(2);
    carrot->cost = 10;
    EXPECT_TRUE(Pet::FoodPurchase::Buy(*carrot, *gold));
    EXPECT_EQ(carrot->Owned(), 3);
    EXPECT_DOUBLE_EQ(static_cast<double>(gold->Money()), 15);
}

TEST_F(PurchaseTest, TheButtonPricesTheCheapestKindNotOwned) {
    EXPECT_EQ(Pet::EggPurchase::Cheapest(eggs->Data()), eggCommon);
    eggCommon->SetOwned(true);
    EXPECT_EQ(Pet::EggPurchase::Cheapest(eggs->Data()), eggRare);
    eggRare->SetOwned(true);
    // With every kind owned there is no price to show, and the result is null.
    EXPECT_EQ(Pet::EggPurchase::Cheapest(eggs->Data()), nullptr);
    // Equal prices: the catalogue's order.
    eggCommon->SetOwned(false);
    eggRare->SetOwned(false);
    eggRare->cost = 100;
    EXPECT_EQ(Pet::EggPurchase::Cheapest(eggs->Data()), eggCommon);
}

TEST_F(PurchaseTest, ASalePaysItsTableExactlyAndTheOldestPetGoes) {
    auto* table = Platform::Assets::Create<Pet::SellConfig>("Sell");
    table->goldDict = {{Pet::PetStar::Common, 12.5}};
    table->heartDict = {{Pet::PetStar::Common, 3}};
    speciesA->sellConfig = table;
    gold->SetMoney(10);
    hearts->SetMoney(1);
    // With no pet owned, Pay gives an empty result and leaves the wallets as they were.
    EXPECT_FALSE(Pet::PetSale::CanSell(speciesA));
    EXPECT_FALSE(Pet::PetSale::Pay(*speciesA, gold, hearts).has_value());
    EXPECT_DOUBLE_EQ(static_cast<double>(gold->Money()), 10);

    speciesA->BuyNewPet();
    speciesA->BuyNewPet();
    const auto oldest = speciesA->ListAliveData().front();
    // Paying and taking the pet are two steps. Pay moves the money only, and HandOver removes the
    // oldest record afterwards.
    const auto paid = Pet::PetSale::Pay(*speciesA, gold, hearts);
    ASSERT_TRUE(paid.has_value());
    EXPECT_DOUBLE_EQ(static_cast<double>(paid->gold), 12.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(gold->Money()), 22.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(hearts->Money()), 4);
    Pet::PetSale::HandOver(*speciesA);
    ASSERT_EQ(speciesA->ListAliveData().size(), 1u);
    EXPECT_NE(speciesA->ListAliveData().front(), oldest);
}

}  // namespace
}  // namespace FarmTesting
