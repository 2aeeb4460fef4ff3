// The farm's shops and guides: the buy button's look follows the gold and a purchase pays once,
// the egg shop buys and closes, the food shop's wish list and highlight, the advertisement's food
// with its delay and on closing, and when each guide shows.
#include "pets/shops.h"

#include <gtest/gtest.h>

#include "farm_fixture.h"
#include "pets/guides.h"

namespace FarmTesting {
namespace {

namespace Food = Ui::PopupShopFood;
namespace Egg = Ui::PopupShopEgg;

// Holds the saved flags of the guides and builds both shops around the farm. BuildShops is
// separate from the constructor so that a test can do without the farm area.
class ShopTest : public FarmTest {
  protected:
    ShopTest() {
        boughtFood = MakeFlag("CompletedTutorialBuyFood");
        passedOpenShop = MakeFlag("PassedTutorialOpenShopBuyEgg");
        passedBuyEgg = MakeFlag("PassedTutorialBuyEgg");
        passedLeaderboard = MakeFlag("PassedTutorialLeaderboard");
    }
    // The flag writes to the shared store under its own key, so the guides' passed marks don't
    // mix.
    DataManager::SavedDataBoolObject* MakeFlag(const char* key) {
        auto* s = Platform::Assets::Create<DataManager::SavedDataBoolObject>(key);
        s->sourceData = store;
        s->dataKey = key;
        return s;
    }
    // A buy button with its two looks and one price label.
    Food::ButtonBuyView* MakeButton(Platform::GameObject* parent) {
        Platform::GameObject* g = parent->CreateChild("Buy");
        auto* b = g->AddComponent<Food::ButtonBuyView>();
        b->goldStore = gold;
        b->groupActive = g->CreateChild("Active");
        b->groupInactive = g->CreateChild("Inactive");
        b->costView.emplace_back(g->CreateChild("Price")->AddComponent<Platform::Text>());
        return b;
    }
    // The farm, open, with the free egg hatched, and both shops closed beside it.
    void BuildShops() {
        // Set before the area is built, so that the area starts with the first egg already dealt
        // with.
        firstEgg->SetValue(true);
        BuildArea();
        Seconds(1.1f);
        Platform::LifecycleBatch batch;
        Platform::GameObject* popups = scene().CreateObject("Popups");
        Platform::GameObject* e = popups->CreateChild("PopupShopEgg");
        eggShop = e->AddComponent<Egg::PopupShopEgg>();
        eggShop->data = eggs;
        eggShop->gold = gold;
        eggShop->heart = hearts;
        Platform::GameObject* eggRow = e->CreateChild("Row");
        auto* eggItem = eggRow->AddComponent<Egg::ItemView>();
        eggItem->buttonBuyView = MakeButton(eggRow);
        Platform::GameObject* guide = eggRow->CreateChild("Guide");
        auto* inShop = guide->AddComponent<Pet::Raw::TutorialClickToBuyEggView>();
        // The guide and the row use the same buy button, so the hint follows the price that the
        // row shows.
        inShop->buttonBuy = eggItem->buttonBuyView;
        inShop->tutView = guide->CreateChild("Hand");
        inShop->passedTutorial = passedBuyEgg;
        inShop->petDataStore = pets;
        eggItem->tutorial = inShop;
        // The row is the pattern for one row per egg in the catalogue. The food shop below gets
        // its template in the same way.
        eggShop->template_ = eggItem;

        Platform::GameObject* f = popups->CreateChild("PopupShopFood");
        foodShop = f->AddComponent<Food::PopupShopFood>();
        foodShop->data = foods;
        foodShop->gold = gold;
        Platform::GameObject* foodRow = f->CreateChild("Row");
        auto* foodItem = foodRow->AddComponent<Food::ItemView>();
        foodItem->buttonBuyView = MakeButton(foodRow);
        foodItem->ownedView = foodRow->CreateChild("Owned")->AddComponent<Platform::Text>();
        foodItem->petAreaViewInstance = registry;
        foodItem->bgNormal = foodRow->CreateChild("Normal");
        foodItem->bgHighLight = foodRow->CreateChild("High");
        foodItem->completedTutorialBuyFood = boughtFood;
        foodItem->tutorialView = foodRow->CreateChild("Hint");
        // Counts the successful purchases reported by the rows made from this template, and so
        // tells one reward per row from one per piece of food.
        foodItem->onPressBuySuccess.AddListener([this] { ++successes; });
        Platform::GameObject* wishes = foodRow->CreateChild("Wishes");
        auto* list = wishes->AddComponent<Food::WishListView>();
        // At most three pictures; further wishers are summed up in the plus marker, so five give
        // three pictures and "+2".
        list->maxCount = 3;
        Platform::GameObject* picture = wishes->CreateChild("Pet");
        auto* item = picture->AddComponent<Food::WishListItemView>();
        item->view = picture->AddComponent<Platform::Image>();
        list->item = item;
        Platform::GameObject* plus = wishes->CreateChild("Plus");
        list->itemPlus = plus->AddComponent<Food::WishListItemPlusView>();
        list->itemPlus->textView = plus->AddComponent<Platform::Text>();
        foodItem->wishListView = list;
        foodShop->template_ = foodItem;
        // Both shops are switched off only after all their parts are wired, so Open is the first
        // thing that shows them.
        e->SetActive(false);
        f->SetActive(false);
    }
    Food::ItemView* FoodRow(Pet::FoodData* food) {
        for (Food::ItemView* row : foodShop->Rows())
            if (row->FoodData() == food) return row;
        // Null means that the shop has no row for this food, for example before it was opened.
        return nullptr;
    }
    // n pets of species A asleep, all wishing for the food.
    void SleepingWishers(int n, Pet::FoodData* food) {
        for (int i = 0; i < n; ++i) speciesA->BuyNewPet();
        // A frame has to pass after the purchases so that the pets have views in the area; the
        // loop below goes over those views.
        Frames(1);
        for (Pet::IPetView* pet : area->ListGeneratedPet()) {
            // No waking time left means asleep, and only a sleeping pet's wish is counted by the
            // food shop.
            pet->AliveData()->AwakeTimeRemain = 0;
            dynamic_cast<Pet::WishBubbleView*>(pet->WishBubbleView())->SetWishData(food);
        }
    }
    double Gold() const { return static_cast<double>(gold->Money()); }

    DataManager::SavedDataBoolObject* boughtFood = nullptr;
    DataManager::SavedDataBoolObject* passedOpenShop = nullptr;
    DataManager::SavedDataBoolObject* passedBuyEgg = nullptr;
    DataManager::SavedDataBoolObject* passedLeaderboard = nullptr;
    Egg::PopupShopEgg* eggShop = nullptr;
    Food::PopupShopFood* foodShop = nullptr;
    int successes = 0;
};

// ---------------------------------------------------------------- the buy button and the egg shop
TEST_F(ShopTest, TheEggShopListsEveryEggAndAPurchaseTakesThePriceAndCloses) {
    BuildShops();
    // The prices are now 120 and 300, so 120 gold reaches exactly one of them and the two buttons
    // must look different.
    eggCommon->cost = 120;
    gold->SetMoney(120);
    eggShop->Open();
    const std::vector<Egg::ItemView*> rows = eggShop->Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->EggData(), eggCommon);
    EXPECT_EQ(rows[1]->EggData(), eggRare);
    Food::ButtonBuyView* cheap = rows[0]->buttonBuyView.Get();
    Food::ButtonBuyView* dear = rows[1]->buttonBuyView.Get();
    EXPECT_EQ(cheap->costView[0]->text, "120");
    EXPECT_TRUE(cheap->groupActive->ActiveSelf());
    EXPECT_FALSE(cheap->groupInactive->ActiveSelf());
    EXPECT_FALSE(dear->groupActive->ActiveSelf());
    EXPECT_TRUE(dear->groupInactive->ActiveSelf());

    // Gold rising past the dearer price switches its look at once; falling switches it back.
    gold->SetMoney(300);
    EXPECT_TRUE(dear->groupActive->ActiveSelf());
    // Back to 120, below 300, so the look has to follow the gold in both directions while the shop
    // is open.
    gold->SetMoney(120);
    EXPECT_TRUE(dear->groupInactive->ActiveSelf());
    // A tap on the unaffordable one does nothing.
    dear->OnClick();
    EXPECT_TRUE(eggShop->Showing());
    EXPECT_DOUBLE_EQ(Gold(), 120);

    cheap->OnClick();
    // The purchase took exactly the price. It also closed the shop and put the egg on the spot in
    // the farm, which the next two checks follow.
    EXPECT_DOUBLE_EQ(Gold(), 0);
    EXPECT_FALSE(eggShop->Showing());
    EXPECT_EQ(area->CurrentEggData(), eggCommon);
    // A closed shop's buttons no longer follow the gold.
    ASSERT_TRUE(cheap->groupActive->ActiveSelf());
    gold->SetMoney(10);
    // 10 gold is below the price of 120, so a button still listening would have gone inactive.
    EXPECT_TRUE(cheap->groupActive->ActiveSelf());
}

TEST_F(ShopTest, ADoubleTapInOneFramePaysOnce) {
    BuildShops();
    gold->SetMoney(100);
    foodShop->Open();
    Food::ButtonBuyView* buy = FoodRow(carrot)->buttonBuyView.Get();
    // No frame passes between the two clicks, so the button accepts the first and drops the
    // second: one carrot for 10, leaving 90 of the 100.
    buy->OnClick();
    buy->OnClick();
    EXPECT_EQ(carrot->Owned(), 1);
    EXPECT_DOUBLE_EQ(Gold(), 90);
    // The next frame opens the button again. The block lasts for one frame only, so buying
    // steadily still works.
    Frames(1);
    buy->OnClick();
    EXPECT_EQ(carrot->Owned(), 2);
    EXPECT_DOUBLE_EQ(Gold(), 80);
    EXPECT_TRUE(boughtFood->Value());
    // Three clicks but two purchases, so the dropped click reported no success either.
    EXPECT_EQ(successes, 2);
}

// ---------------------------------------------------------------- the food shop
TEST_F(ShopTest, TheWishListShowsThreePetsAndTheRestAsAMarkerAndTheRowLightsUpWhenShort) {
    BuildShops();
    // Five wishes against two carrots held: the row is short by three and lights up. The marker
    // also says "+2", but that counts wishers beyond the three pictures and has nothing to do with
    // the carrots held.
    SleepingWishers(5, carrot);
    carrot->SetOwned(2);
    foodShop->Open();
    Food::ItemView* row = FoodRow(carrot);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->wishListView->WishCount(), 5);
    EXPECT_EQ(row->wishListView->ShownPictures(), 3);
    EXPECT_TRUE(row->wishListView->itemPlus->gameObject()->ActiveSelf());
    EXPECT_EQ(row->wishListView->itemPlus->textView->text, "+2");
    EXPECT_TRUE(row->HighLighted());
    EXPECT_TRUE(row->tutorialView->ActiveSelf()) << "the buy-food hint shows until food was bought";
    EXPECT_EQ(row->ownedView->text, "x2");
    // Nobody wishes for apples: no pictures, no marker, no highlight, no hint.
    Food::ItemView* apples = FoodRow(apple);
    EXPECT_EQ(apples->wishListView->ShownPictures(), 0);
    EXPECT_FALSE(apples->wishListView->itemPlus->gameObject()->ActiveSelf());
    EXPECT_FALSE(apples->HighLighted());
    EXPECT_FALSE(apples->tutorialView->ActiveSelf());

    // Enough held for every wish: the row calms down as the count changes.
    carrot->Buy(3);
    // 2 + 3 carrots equal the five wishes. Equal is enough, so the highlight goes off while the
    // shop stays open.
    EXPECT_FALSE(row->HighLighted());
    EXPECT_EQ(row->ownedView->text, "x5");
    // Three wishers fit without the marker.
    foodShop->Close();
    // Waking two of the five pets leaves three wishes, exactly the number of pictures. The shop is
    // closed and opened again around this so that the list is made anew.
    for (int i = 0; i < 2; ++i)
        dynamic_cast<Pet::PetView*>(area->ListGeneratedPet()[i])->AliveData()->AwakeTimeRemain = 10;
    foodShop->Open();
    EXPECT_EQ(FoodRow(carrot)->wishListView->ShownPictures(), 3);
    EXPECT_FALSE(FoodRow(carrot)->wishListView->itemPlus->gameObject()->ActiveSelf());
}

TEST_F(ShopTest, TheAdvertisementsFoodComesAfterAMomentOrOnClosingOnce) {
    BuildShops();
    foodShop->Open();
    foodShop->FullFood();
    // The delay lies between 0.2 and 0.3 seconds: nothing has come at the first check, everything
    // at the second.
    Seconds(0.2f);
    EXPECT_EQ(carrot->Owned(), 0);
    Seconds(0.1f);
    EXPECT_EQ(carrot->Owned(), 2);
    EXPECT_EQ(apple->Owned(), 2);
    // Two kinds of food give two reports, although each kind brought two pieces.
    EXPECT_EQ(successes, 2);
    // A long wait after the gift shows that the delay ran once and doesn't repeat.
    Seconds(1);
    EXPECT_EQ(carrot->Owned(), 2);

    // Closed within the moment: given on closing, once.
    foodShop->FullFood();
    Seconds(0.1f);
    // Closing must hand over what is still waiting, or the player would lose food already earned
    // by the advertisement: 2 + 2 makes 4.
    foodShop->Close();
    EXPECT_EQ(carrot->Owned(), 4);
    EXPECT_EQ(apple->Owned(), 4);
    // Time passes both with the shop closed and after reopening, because a delay left running
    // could give the food a second time in either state.
    Seconds(1);
    foodShop->Open();
    Seconds(1);
    EXPECT_EQ(carrot->Owned(), 4);
    // With the shop closed it comes at once.
    foodShop->Close();
    foodShop->FullFood();
    // Checked without letting any time pass: a closed shop has nothing to wait for, so 4 becomes 6
    // within the call.
    EXPECT_EQ(carrot->Owned(), 6);
}

TEST_F(ShopTest, TheAdvertisementsFoodReachesEveryKindBeforeTheShopWasEverOpened) {
    BuildShops();
    // Open has not run yet, so no rows have been filled. The gift must still reach both foods,
    // which means it can't depend on rows from an earlier opening.
    foodShop->FullFood();
    EXPECT_EQ(carrot->Owned(), 2);
    EXPECT_EQ(apple->Owned(), 2);
}

// ---------------------------------------------------------------- the guides
struct EggGuides {
    Pet::Raw::RedDotEgg* dot = nullptr;
    Pet::Raw::TutorialClickToOpenShopBuyEggView* hint = nullptr;
};

class GuideTest : public ShopTest {
  protected:
    // The hint reads the red dot through redDotEggView, so both sit on one object and are wired
    // together. Call it after BuildShops, because the dot needs the farm area.
    EggGuides BuildEggGuides() {
        Platform::LifecycleBatch batch;
        Platform::GameObject* g = scene().CreateObject("BuyEggGuides");
        EggGuides out;
        out.dot = g->AddComponent<Pet::Raw::RedDotEgg>();
        out.dot->goldStore = gold;
        out.dot->dotView = g->CreateChild("Dot")->AddComponent<Platform::SpriteRenderer>();
        out.dot->petArea = area;
        out.dot->eggDataStore = eggs;
        out.hint = g->AddComponent<Pet::Raw::TutorialClickToOpenShopBuyEggView>();
        out.hint->redDotEggView = out.dot;
        out.hint->tutView = g->CreateChild("Hand");
        out.hint->gold = gold;
        out.hint->passedTutorial = passedOpenShop;
        out.hint->petDataStore = pets;
        return out;
    }
};

TEST_F(GuideTest, TheRedDotShowsWhileAnEggIsAffordableAndTheSpotIsFree) {
    BuildShops();
    // The later egg in the catalogue is now the cheaper one. With 100 gold only eggRare at 90 is
    // within reach, so a check of the first egg alone would leave the dot off.
    eggCommon->cost = 150;
    eggRare->cost = 90;
    gold->SetMoney(100);
    EggGuides guides = BuildEggGuides();
    EXPECT_TRUE(guides.dot->DotDrawn());
    EXPECT_TRUE(guides.hint->tutView->ActiveSelf());
    // 80 gold reaches neither 90 nor 150. The hint has to go out together with the dot.
    gold->SetMoney(gold->Money() - 20);
    EXPECT_FALSE(guides.dot->DotDrawn());
    EXPECT_FALSE(guides.hint->tutView->ActiveSelf());

    // With an egg on the spot, never, whatever the gold.
    gold->SetMoney(90);
    // Exactly the price counts as affordable.
    EXPECT_TRUE(guides.dot->DotDrawn());
    // The egg is bought directly, without a shop or a payment, only to occupy the spot.
    eggRare->Buy();
    for (double g : {90.0, 1000.0, 1e9}) {
        gold->SetMoney(g);
        EXPECT_FALSE(guides.dot->DotDrawn()) << g;
    }
}

TEST_F(GuideTest, AnOwnerOfTwoPetsNeverSeesTheEggHints) {
    BuildShops();
    speciesA->BuyNewPet();
    speciesB->BuyNewPet();
    ASSERT_EQ(pets->OwnedPetCount(), 2);
    // The flag is still unset, so it is the number of pets that keeps the hint away.
    ASSERT_FALSE(passedOpenShop->Value());
    gold->SetMoney(1000);
    EggGuides guides = BuildEggGuides();
    // The dot has no such limit: it still draws for this player, while the hint marks its tutorial
    // as passed.
    EXPECT_TRUE(guides.dot->DotDrawn());
    EXPECT_FALSE(guides.hint->tutView->ActiveSelf());
    EXPECT_TRUE(passedOpenShop->Value());
    eggShop->Open();
    auto* inShop = dynamic_cast<Pet::Raw::TutorialClickToBuyEggView*>(eggShop->Rows()[0]->tutorial.Get());
    EXPECT_FALSE(inShop->tutView->ActiveSelf());
    // The hint inside the shop keeps a flag of its own and sets it on opening for the same reason,
    // so both hints stay away even if the pets are later sold.
    EXPECT_TRUE(passedBuyEgg->Value());
}

TEST_F(GuideTest, TheEggShopsHintPointsAtAnAffordableEggUntilItsTutorialIsPassed) {
    BuildShops();
    gold->SetMoney(50);
    eggShop->Open();
    auto* hint = dynamic_cast<Pet::Raw::TutorialClickToBuyEggView*>(eggShop->Rows()[0]->tutorial.Get());
    // The first row's egg costs 100, so 50 gold is not enough.
    EXPECT_FALSE(hint->tutView->ActiveSelf()) << "the first egg is not affordable";
    eggShop->Close();
    gold->SetMoney(100);
    eggShop->Open();
    // The pointer was taken during the first opening and still serves after the second, so the
    // shop keeps its rows when it closes.
    EXPECT_TRUE(hint->tutView->ActiveSelf());
    hint->OnPassedTut();
    EXPECT_FALSE(hint->tutView->ActiveSelf());
    eggShop->Close();
    // The hint is still affordable here, so only the saved flag can keep it hidden.
    eggShop->Open();
    EXPECT_FALSE(hint->tutView->ActiveSelf());
}

TEST_F(GuideTest, TheLeaderboardHintShowsFromItsLevelAndNeverAfterItWasPassed) {
    level->SetValue(3);
    Platform::GameObject* g = scene().CreateObject("Flag");
    auto* hint = g->AddComponent<Pet::Raw::TotalHeartView::LeaderboardTutorialView>();
    hint->tutView = g->CreateChild("Hand");
    hint->levelIndex = level;
    hint->minLevelIndexToShow = 5;
    hint->passedTutorial = passedLeaderboard;
    // The component was added to an active object before its fields were set. Switching the object
    // off and on makes it start again with everything in place.
    g->SetActive(false);
    g->SetActive(true);
    EXPECT_FALSE(hint->tutView->ActiveSelf());
    // One below the minimum of 5. The next change reaches it exactly, and the hint must appear
    // without the object being enabled again.
    level->SetValue(4);
    EXPECT_FALSE(hint->tutView->ActiveSelf());
    level->SetValue(5);
    EXPECT_TRUE(hint->tutView->ActiveSelf());
    hint->OnPassedTut();
    EXPECT_FALSE(hint->tutView->ActiveSelf());
    EXPECT_TRUE(passedLeaderboard->Value());
    // Level 9 is well past the minimum and the object is enabled afresh, so both reasons to show
    // the hint are present and the passed flag must win.
    level->SetValue(9);
    g->SetActive(false);
    g->SetActive(true);
    EXPECT_FALSE(hint->tutView->ActiveSelf());
}

}  // namespace
}  // namespace FarmTesting
