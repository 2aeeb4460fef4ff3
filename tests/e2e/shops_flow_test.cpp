// The farm's shops and guides end to end: the hints at the buy-egg button and in the egg shop
// until an egg is bought, the food shop from its button with a sleeping pet's wish, food bought
// and fed, the hearts flag's hint from its level, the saved flags across restarts, and a
// purchase and a hatch on disk a moment later, whatever happens to the process then.
#include <gtest/gtest.h>

#include "content_folder.h"
#include "level_fixture.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "pets/guides.h"
#include "pets/pet_area.h"
#include "pets/shops.h"
#include "platform/render.h"
#include "scenes/content_catalogue.h"
#include "scenes/content_check.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/shops_scene.h"

using namespace Platform;
namespace Names = Content::AssetNames;
namespace Farm = Content::FarmAssetNames;
namespace Shops = Content::ShopAssetNames;

namespace {

class ShopsFlowTest : public E2E::LevelGameTest {
  protected:
    Pet::PetAreaView* Area() { return world().ActiveScene()->FindObjectOfType<Pet::PetAreaView>(true); }
    template <typename T>
    T* Find() {
        return world().ActiveScene()->FindObjectOfType<T>(true);
    }
    void TapFarm(GameObject* g) {
        const Vector3 s = Area()->cam->WorldToScreenPoint(g->Position());
        ui().TapScreen({s.x, s.y});
    }
    void TapUi(Component* c) {
        ui().TapScreen(c->gameObject()->GetComponent<RectTransform>()->GetScreenRect().Center());
    }
    bool Flag(const char* name) { return Asset<DataManager::SavedDataBoolObject>(name)->Value(); }
    double Gold() { return static_cast<double>(Asset<DataManager::MoneyStoreObject>(Names::kGold)->Money()); }
    void SetGold(double g) { Asset<DataManager::MoneyStoreObject>(Names::kGold)->SetMoney(g); }
    // One pet owned (the free egg hatched long ago), the farm showing at a level.
    void OpenFarm(int levelIndex) {
        Asset<DataManager::SavedDataBoolObject>(Farm::kOwnedFirstEgg)->SetValue(true);
        if (Asset<Pet::PetDataStore>(Farm::kPetDataStore)->OwnedPetCount() == 0)
            Asset<Pet::PetUpgradeData>("Chick")->BuyNewPet();
        StartAtLevel(levelIndex);
        ui().WaitSeconds(1.2f);
        // The rating prompt of some levels is answered first.
        if (ui().IsOpen("PopupRate")) {
            ASSERT_TRUE(ui().WaitUntilTakesInput("PopupRate", 60));
            ASSERT_TRUE(ui().PressButton("LaterButton"));
            ASSERT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupRate"); }));
        }
        ASSERT_TRUE(ui().PressButton("FarmTab"));
        ui().Wait(3);
    }
    bool OpenShopHintShows() { return ui().FindObject("OpenShopHint", true)->ActiveInHierarchy(); }
};

TEST_F(ShopsFlowTest, TheEggHintsLeadIntoTheEggShopUntilAnEggIsBoughtAlsoAfterARestart) {
    ASSERT_TRUE(WaitPlayable());
    SetGold(100);
    OpenFarm(10);
    // Short of the cheapest egg: no dot, no hint.
    auto* dot = Find<Pet::Raw::RedDotEgg>();
    EXPECT_FALSE(dot->DotDrawn());
    EXPECT_FALSE(OpenShopHintShows());
    SetGold(200);
    EXPECT_TRUE(dot->DotDrawn());
    EXPECT_TRUE(OpenShopHintShows());

    // Opened and closed without buying: the hints stay, also across a restart.
    TapFarm(Area()->buttonBuyEgg->gameObject());
    ASSERT_TRUE(ui().IsOpen("PopupShopEgg"));
    auto* shop = Find<Ui::PopupShopEgg::PopupShopEgg>();
    ASSERT_EQ(shop->Rows().size(), 4u);
    EXPECT_TRUE(ui().FindObject("Hint", false)) << "the hint points at the first egg's buy button";
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupShopEgg", 60));
    ASSERT_TRUE(ui().PressButton("CloseButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupShopEgg"); }, 30));
    world().SendApplicationPause(true);
    Restart();
    ASSERT_TRUE(WaitPlayable());
    ui().WaitSeconds(1.2f);
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ui().Wait(3);
    EXPECT_TRUE(OpenShopHintShows());

    // Bought: the gold is taken, the shop closes, the egg sits on the spot and both hints are
    // passed for good.
    TapFarm(Area()->buttonBuyEgg->gameObject());
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupShopEgg", 60));
    shop = Find<Ui::PopupShopEgg::PopupShopEgg>();
    TapUi(shop->Rows()[0]->buttonBuyView.Get());
    EXPECT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupShopEgg"); }, 30));
    EXPECT_DOUBLE_EQ(Gold(), 50);
    ASSERT_NE(Area()->CurrentEggData(), nullptr);
    EXPECT_EQ(Area()->CurrentEggData()->Id(), "EggCommon");
    EXPECT_TRUE(Flag(Shops::kPassedTutorialOpenShopBuyEgg));
    EXPECT_TRUE(Flag(Shops::kPassedTutorialBuyEgg));

    // Once the egg hatched and the gold reaches again: the dot, but never the hint.
    world().SendApplicationPause(true);
    Restart();
    ASSERT_TRUE(WaitPlayable());
    ui().WaitSeconds(1.2f);
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ui().Wait(3);
    Area()->HatchNow();
    ui().Wait(3);
    TapFarm(Area()->CurrentEggView()->Component()->gameObject());
    ui().Wait(3);
    SetGold(500);
    EXPECT_TRUE(Find<Pet::Raw::RedDotEgg>()->DotDrawn());
    EXPECT_FALSE(OpenShopHintShows());
}

TEST_F(ShopsFlowTest, TheFoodShopShowsASleepingPetsWishAndFoodBoughtThereFeedsIt) {
    ASSERT_TRUE(WaitPlayable());
    SetGold(100);
    OpenFarm(10);
    auto* pet = dynamic_cast<Pet::PetView*>(Area()->ListGeneratedPet().at(0));
    pet->AliveData()->AwakeTimeRemain = 0.05f;
    ASSERT_TRUE(ui().WaitUntil([&] { return pet->Asleep(); }, 200));
    Pet::IFoodData* wished = pet->WishBubbleView()->WishData();
    ASSERT_NE(wished, nullptr);

    ASSERT_TRUE(ui().PressButton("FoodShopButton"));
    ASSERT_TRUE(ui().IsOpen("PopupShopFood"));
    auto* shop = Find<Ui::PopupShopFood::PopupShopFood>();
    ASSERT_EQ(shop->Rows().size(), 4u);
    Ui::PopupShopFood::ItemView* row = nullptr;
    for (auto* r : shop->Rows()) {
        if (r->FoodData() == wished) {
            row = r;
            continue;
        }
        EXPECT_EQ(r->wishListView->WishCount(), 0);
        EXPECT_FALSE(r->HighLighted());
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->wishListView->ShownPictures(), 1);
    EXPECT_TRUE(row->HighLighted());
    EXPECT_TRUE(row->tutorialView->ActiveInHierarchy()) << "the hint to buy food once";

    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupShopFood", 60));
    TapUi(row->buttonBuyView.Get());
    ui().Wait(2);
    EXPECT_EQ(wished->Owned(), 1);
    EXPECT_DOUBLE_EQ(Gold(), 100 - static_cast<double>(wished->Cost()));
    EXPECT_FALSE(row->HighLighted());
    EXPECT_FALSE(row->tutorialView->ActiveInHierarchy());
    EXPECT_TRUE(Flag(Shops::kCompletedTutorialBuyFood));
    ASSERT_TRUE(ui().PressButton("CloseButton"));
    EXPECT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupShopFood"); }, 30));
    // The hearts it dropped may lie over it: they pay and go first.
    Area()->SettleDrops();
    TapFarm(pet->gameObject());
    ui().Wait(3);
    EXPECT_FALSE(pet->Asleep());
    EXPECT_EQ(wished->Owned(), 0);
}

TEST_F(ShopsFlowTest, TheHeartsFlagsHintShowsFromItsLevelUntilTheFlagIsTapped) {
    ASSERT_TRUE(WaitPlayable());
    OpenFarm(6);
    EXPECT_FALSE(ui().FindObject("LeaderboardHint", true)->ActiveInHierarchy());
    OpenFarm(7);
    EXPECT_TRUE(ui().FindObject("LeaderboardHint", true)->ActiveInHierarchy());
    ASSERT_TRUE(ui().PressButton("HeartFlag"));
    ui().Wait(2);
    EXPECT_FALSE(ui().FindObject("LeaderboardHint", true)->ActiveInHierarchy());
    EXPECT_TRUE(Flag(Shops::kPassedTutorialLeaderboard));
    OpenFarm(9);
    EXPECT_FALSE(ui().FindObject("LeaderboardHint", true)->ActiveInHierarchy());
}

TEST_F(ShopsFlowTest, APurchaseAndAHatchAreOnDiskASecondLaterWithoutALevelsEnd) {
    ASSERT_TRUE(WaitPlayable());
    SetGold(200);
    OpenFarm(10);
    TapFarm(Area()->buttonBuyEgg->gameObject());
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupShopEgg", 60));
    TapUi(Find<Ui::PopupShopEgg::PopupShopEgg>()->Rows()[0]->buttonBuyView.Get());
    ASSERT_TRUE(WaitSaved()) << "the purchase was not saved within a second";
    // Killed now, in the middle of a level: no pause, no level's end, no quit saved it.
    Restart();
    ASSERT_TRUE(WaitPlayable());
    EXPECT_DOUBLE_EQ(Gold(), 50);
    ui().WaitSeconds(1.2f);
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ui().Wait(3);
    ASSERT_NE(Area()->CurrentEggData(), nullptr) << "the egg bought is still there";

    auto* pets = Asset<Pet::PetDataStore>(Farm::kPetDataStore);
    const int owned = pets->OwnedPetCount();
    Area()->HatchNow();
    ui().Wait(3);
    TapFarm(Area()->CurrentEggView()->Component()->gameObject());
    ui().Wait(3);
    ASSERT_EQ(pets->OwnedPetCount(), owned + 1);
    ASSERT_TRUE(WaitSaved()) << "the hatch was not saved within a second";
    Restart();
    ASSERT_TRUE(WaitPlayable());
    EXPECT_EQ(Asset<Pet::PetDataStore>(Farm::kPetDataStore)->OwnedPetCount(), owned + 1);
}

}  // namespace

// The advertisement in the egg shop pays what the farm's table says, not a number of the layout.
class ShopsAdsTest : protected E2E::LockstepAds, public ShopsFlowTest {};

TEST_F(ShopsAdsTest, TheEggShopsAdvertisementPaysTheFarmTablesGold) {
    const E2E::ContentFolder folder("egg_shop_ad");
    folder.Edit("pets/farm.json", [](nlohmann::json& j) { j["eggShopAdGold"] = 37; });
    content = Content::ReadContent(folder.Dir().string());
    ASSERT_EQ(Content::CheckContent(*content), std::vector<std::string>{});
    SetGold(10);
    OpenFarm(10);  // starts again, on the changed content
    ASSERT_TRUE(WaitRewardReady());
    TapFarm(Area()->buttonBuyEgg->gameObject());
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupShopEgg", 60));

    ASSERT_TRUE(ui().PressButton("FreeGoldButton"));
    ui().Wait(2);
    WatchAd(ui());
    EXPECT_DOUBLE_EQ(Gold(), 47);
}
