// The farm end to end: locked until its level, the free first egg, hatching, buying an egg with
// gold, an egg that is ready when the game is opened again after its time, feeding a sleeping pet
// by a tap, tapping a drop, and switching between the puzzle and the farm again and again.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "level_fixture.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "pets/meals_view.h"
#include "pets/pet_area.h"
#include "pets/shops.h"
#include "pets/sleep_marks.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/render.h"
#include "rewards/popup_gift_double.h"
#include "rewards/popup_time_travel.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/reminders.h"
#include "services/notification_manager.h"
#include "shell/autoplay_errands.h"
#include "shell/toast_message_view.h"
#include "shell/toast_view.h"

using namespace Platform;
namespace Names = Content::AssetNames;
namespace Farm = Content::FarmAssetNames;

namespace {

class FarmFlowTest : public E2E::LevelGameTest {
  protected:
    Pet::PetAreaView* Area() { return world().ActiveScene()->FindObjectOfType<Pet::PetAreaView>(true); }
    Pet::FarmSwitch* Switch() { return world().ActiveScene()->FindObjectOfType<Pet::FarmSwitch>(true); }
    std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        auto* view = world().ActiveScene()->FindObjectOfType<Ui::ToastView>(true);
        if (!view) return out;
        for (Ui::ToastMessageView* m : view->Views())
            if (m->gameObject()->ActiveSelf()) out.push_back(m->Message());
        return out;
    }
    bool Toasted(const std::string& text) {
        for (const auto& t : Toasts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    // Taps a world object of the farm where the player sees it.
    void TapFarm(GameObject* g) {
        Camera* cam = Area()->cam.Get();
        const Vector3 s = cam->WorldToScreenPoint(g->Position());
        ui().TapScreen({s.x, s.y});
    }
    void SaveAndRestart() {
        world().SendApplicationPause(true);
        Restart();
        ASSERT_TRUE(WaitPlayable());
    }
    // The buy-egg button opens the egg shop; the row of the egg id is bought there.
    void BuyEggInShop(const std::string& eggId) {
        TapFarm(Area()->buttonBuyEgg->gameObject());
        ASSERT_TRUE(ui().IsOpen("PopupShopEgg"));
        ASSERT_TRUE(ui().WaitUntilTakesInput("PopupShopEgg", 60));
        auto* shop = world().ActiveScene()->FindObjectOfType<Ui::PopupShopEgg::PopupShopEgg>(true);
        for (Ui::PopupShopEgg::ItemView* row : shop->Rows())
            if (row->EggData()->Id() == eggId)
                ui().TapScreen(row->buttonBuyView->gameObject()
                                   ->GetComponent<RectTransform>()
                                   ->GetScreenRect()
                                   .Center());
        ui().Wait(2);
    }
    DataManager::MoneyStoreObject* Gold() { return Asset<DataManager::MoneyStoreObject>(Names::kGold); }
    DataManager::MoneyStoreObject* Hearts() { return Asset<DataManager::MoneyStoreObject>(Names::kHeart); }
    Pet::PetDataStore* Pets() { return Asset<Pet::PetDataStore>(Farm::kPetDataStore); }
};

TEST_F(FarmFlowTest, FromTheLockedFarmToTwoPetsAcrossARestart) {
    ASSERT_TRUE(WaitPlayable());
    // Locked: the tab shows the level that opens it and says so when tapped.
    EXPECT_EQ(ui().FindLabel("LockText")->text, "🔒 Level 5");
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    EXPECT_FALSE(Switch()->FarmShowing());
    EXPECT_TRUE(Toasted("The farm opens at level 5"));

    // The level that opens it: the free egg comes with a toast, ready to hatch.
    StartAtLevel(4);
    EXPECT_TRUE(ui().WaitUntil([this] { return Toasted("a free egg is waiting"); }, 90));
    EXPECT_FALSE(ui().FindObject("Lock", true)->ActiveSelf());
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ASSERT_TRUE(Switch()->FarmShowing());
    ASSERT_TRUE(ui().WaitUntil([this] { return Area()->CurrentEggView() != nullptr; }, 30));
    Pet::IEggView* egg = Area()->CurrentEggView();
    ASSERT_TRUE(Area()->CurrentEggData()->CanOpen());
    TapFarm(egg->Component()->gameObject());
    ui().Wait(3);
    ASSERT_EQ(Area()->ListGeneratedPet().size(), 1u);
    EXPECT_EQ(Pets()->OwnedPetCount(), 1);
    EXPECT_EQ(Area()->CurrentEggData(), nullptr);

    // Not enough gold: the egg shop's buttons are grey and a tap takes nothing; then an egg for
    // gold, counting down.
    Gold()->SetMoney(100);
    BuyEggInShop("EggCommon");
    EXPECT_TRUE(ui().IsOpen("PopupShopEgg"));
    EXPECT_DOUBLE_EQ(static_cast<double>(Gold()->Money()), 100);
    EXPECT_EQ(Area()->CurrentEggData(), nullptr);
    ASSERT_TRUE(ui().PressButton("CloseButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupShopEgg"); }, 30));
    Gold()->SetMoney(450);
    BuyEggInShop("EggRare");
    EXPECT_FALSE(ui().IsOpen("PopupShopEgg"));
    ASSERT_NE(Area()->CurrentEggData(), nullptr);
    EXPECT_EQ(Area()->CurrentEggData()->Id(), "EggRare");
    EXPECT_DOUBLE_EQ(static_cast<double>(Gold()->Money()), 50);
    ui().WaitSeconds(0.5f);
    const std::string countdown = Area()->timeView->textView->text;
    EXPECT_TRUE(countdown == "02:00:00" || countdown == "01:59:59") << countdown;
    // Tapping it before its time offers the time skip; watching it takes an hour off.
    TapFarm(Area()->CurrentEggView()->Component()->gameObject());
    EXPECT_TRUE(ui().IsOpen("PopupTimeTravel"));
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupTimeTravel", 60));
    const double before = Area()->CurrentEggData()->SecondRemained();
    world().ActiveScene()->FindObjectOfType<Ui::PopupTimeTravel>(true)->OnWatchedAds();  // the ad was watched
    EXPECT_NEAR(Area()->CurrentEggData()->SecondRemained(), before - 3600, 1.0);
    EXPECT_FALSE(ui().IsOpen("PopupTimeTravel"));
    bool floated = false;
    for (auto* t : world()
                       .ActiveScene()
                       ->FindObjectOfType<Pet::TextFlyUpGenerator>(true)
                       ->gameObject()
                       ->GetComponentsInChildren<Platform::TextRenderer>())
        floated = floated || t->text == "-1h";
    EXPECT_TRUE(floated) << "the skipped time floats up over the egg";

    // Closed, and opened again a day later: the same pet, and the egg is ready.
    SaveAndRestart();
    Clock::Advance(TimeSpan::FromDays(1));
    ui().WaitSeconds(1.2f);
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ui().Wait(3);
    EXPECT_EQ(Area()->ListGeneratedPet().size(), 1u);
    ASSERT_NE(Area()->CurrentEggView(), nullptr);
    ASSERT_TRUE(Area()->CurrentEggData()->CanOpen());
    TapFarm(Area()->CurrentEggView()->Component()->gameObject());
    ui().Wait(3);
    EXPECT_EQ(Pets()->OwnedPetCount(), 2);
    EXPECT_EQ(Area()->ListGeneratedPet().size(), 2u);
}

// The developer's panel hatches the egg on the spot now, whatever its countdown says.
TEST_F(FarmFlowTest, TheDebugPanelHatchesTheEggOnTheSpot) {
    ASSERT_TRUE(WaitPlayable());
    StartAtLevel(4);
    ASSERT_TRUE(ui().WaitUntil([this] { return Toasted("a free egg is waiting"); }, 90));
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ui().Wait(3);
    ASSERT_NE(Area()->CurrentEggView(), nullptr);
    TapFarm(Area()->CurrentEggView()->Component()->gameObject());
    ui().Wait(3);
    Gold()->SetMoney(450);
    BuyEggInShop("EggRare");
    ASSERT_NE(Area()->CurrentEggData(), nullptr);
    ASSERT_FALSE(Area()->CurrentEggData()->CanOpen());

    ui().PressKey(Key::F12);
    ASSERT_TRUE(ui().PressButton("hatch_egg"));
    ASSERT_TRUE(ui().PressButton("confirm_yes"));
    EXPECT_TRUE(ui().ShowsText("egg hatched"));
    EXPECT_TRUE(Area()->CurrentEggData()->CanOpen());
    EXPECT_EQ(Area()->timeView->textView->text.find('-'), std::string::npos);
}

// An egg left incubating when the game goes away is a reminder at the moment it is ready, under
// the egg's own id; coming back takes it away again.
TEST_F(FarmFlowTest, AnEggLeftIncubatingIsAReminderWhenTheGameGoesAway) {
    ASSERT_TRUE(WaitPlayable());
    StartAtLevel(4);
    ASSERT_TRUE(ui().WaitUntil([this] { return Toasted("a free egg is waiting"); }, 90));
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ui().Wait(3);
    TapFarm(Area()->CurrentEggView()->Component()->gameObject());
    ui().Wait(3);
    Gold()->SetMoney(450);
    BuyEggInShop("EggRare");
    ASSERT_NE(Area()->CurrentEggData(), nullptr);
    const double left = Area()->CurrentEggData()->SecondRemained();
    auto* egg = Asset<Packs::NotificationManager::CustomNotificationSetting>(
        Content::ReminderAssetNames::kEggReadyNotification);
    const auto schedule = [&]() -> std::optional<std::int64_t> {
        std::ifstream in(Files::PersistentDataPath() + "/" +
                         Packs::NotificationManager::ReminderSchedule::kFileName);
        if (!in) return std::nullopt;
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (!j.contains("reminders")) return std::nullopt;
        for (const auto& r : j["reminders"])
            if (r.value("id", -1) == egg->PushId()) return r.value("fire", std::int64_t{0});
        return std::nullopt;
    };
    world().SendApplicationPause(true);
    const auto fire = schedule();
    ASSERT_TRUE(fire) << "no egg reminder in the schedule";
    const double seconds = static_cast<double>(*fire - Clock::Now().Ticks()) / 1e7;
    EXPECT_NEAR(seconds, left, 5.0);
    world().SendApplicationPause(false);
    EXPECT_FALSE(schedule()) << "coming back takes the egg reminder away";
}

TEST_F(FarmFlowTest, ADropIsTappedASleepingPetIsFedAndTheTabsSwitchBackAndForth) {
    ASSERT_TRUE(WaitPlayable());
    Asset<DataManager::SavedDataBoolObject>(Farm::kOwnedFirstEgg)->SetValue(true);
    Asset<Pet::PetUpgradeData>("Chick")->BuyNewPet();
    StartAtLevel(10);
    ui().WaitSeconds(1.2f);
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ui().Wait(2);
    ASSERT_EQ(Area()->ListGeneratedPet().size(), 1u);
    auto* pet = dynamic_cast<Pet::PetView*>(Area()->ListGeneratedPet()[0]);
    pet->AliveData()->AwakeTimeRemain = 0.05f;
    // The pet drops its full stack of hearts; a tap on the drop pays at once.
    ASSERT_TRUE(ui().WaitUntil([&] { return !Area()->heartGenerator->ActiveDrops().empty(); }, 200));
    auto* drop = dynamic_cast<Pet::Gold::GoldView*>(Area()->heartGenerator->ActiveDrops()[0]);
    ui().Wait(30);  // landed
    TapFarm(drop->gameObject());
    EXPECT_DOUBLE_EQ(static_cast<double>(Hearts()->Money()), 10);

    // Out of awake time with nothing in stock: asleep with a wish; a tap without gold says so.
    ASSERT_TRUE(ui().WaitUntil([&] { return pet->Asleep(); }, 200));
    EXPECT_TRUE(pet->gameObject()->Find("Wish")->ActiveInHierarchy());
    ui().WaitSeconds(1);
    auto* marks = pet->gameObject()->GetComponentInChildren<Pet::ZSleepViews>();
    ASSERT_NE(marks, nullptr);
    EXPECT_GT(marks->ActiveMarks(), 0) << "Z marks rise over a sleeping pet";
    // A tap without its food opens the food shop, where the pet shows beside its food.
    TapFarm(pet->gameObject());
    ASSERT_TRUE(ui().IsOpen("PopupShopFood"));
    EXPECT_TRUE(pet->Asleep());
    ASSERT_TRUE(ui().WaitUntilTakesInput("PopupShopFood", 60));
    ASSERT_TRUE(ui().PressButton("CloseButton"));
    ASSERT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupShopFood"); }, 30));
    for (auto& food : Asset<Pet::FoodDataStore>(Farm::kFoodDataStore)->data) food->Buy(1);
    TapFarm(pet->gameObject());
    ui().Wait(3);
    EXPECT_FALSE(pet->Asleep());
    EXPECT_GT(pet->AliveData()->AwakeTimeRemain, 60.0f);

    // The hearts flag opens the leaderboard: a first visit asks for the player's name.
    ASSERT_TRUE(ui().PressButton("HeartFlag"));
    EXPECT_TRUE(ui().WaitUntilTakesInput("PopupPlayerName", 60));
    ASSERT_TRUE(ui().PressButton("CloseButton"));
    EXPECT_TRUE(ui().WaitUntil([this] { return !ui().IsOpen("PopupPlayerName"); }, 30));

    // Back and forth, by the tabs and by the back key: the level waits, the farm keeps its pets
    // and listens once.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ui().PressButton("PlayTab"));
        EXPECT_FALSE(Switch()->FarmShowing());
        EXPECT_TRUE(Level()->Playable());
        ASSERT_TRUE(ui().PressButton("FarmTab"));
        EXPECT_TRUE(Switch()->FarmShowing());
    }
    ui().PressBack();
    ui().Wait(2);
    EXPECT_FALSE(Switch()->FarmShowing());
    EXPECT_FALSE(ui().IsOpen("PopupConfirmQuit")) << "the back key left the farm, it did not ask to quit";
    ui().PressBack();
    EXPECT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupConfirmQuit"); }, 30));
    EXPECT_EQ(Area()->ListGeneratedPet().size(), 1u);
    EXPECT_EQ(Asset<Pet::PetUpgradeData>("Chick")->OnAliveDataChanged.SubscriberCount(), 1u);
}

// A pet whose awake time ran out before the game closed eats from the stock as the farm opens
// again: the toast sums the meal up with the food's own icon and the Food button's count shows
// the unit gone; a meal in play takes one more off the count with a "−1" of its icon.
TEST_F(FarmFlowTest, MealsFromTheStockShowOnTheFoodButtonAndThoseOfTimeAwayInAToast) {
    ASSERT_TRUE(WaitPlayable());
    Asset<DataManager::SavedDataBoolObject>(Farm::kOwnedFirstEgg)->SetValue(true);
    Asset<Pet::PetUpgradeData>("Chick")->BuyNewPet();
    Asset<Pet::PetUpgradeData>("Chick")->ListAliveData()[0]->AwakeTimeRemain = 0;
    for (auto& food : Asset<Pet::FoodDataStore>(Farm::kFoodDataStore)->data) food->SetOwned(3);
    StartAtLevel(10);
    SaveAndRestart();

    ui().WaitSeconds(1.2f);
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ASSERT_TRUE(ui().WaitUntil([&] { return !Toasts().empty(); }, 120)) << "no toast of the meal";
    auto* pet = dynamic_cast<Pet::PetView*>(Area()->ListGeneratedPet().at(0));
    const std::string icon =
        pet->WishBubbleView()->WishData()->Avatar().name.substr(std::string("emoji:").size());
    EXPECT_TRUE(Toasted("Your pets ate 1 " + icon + " while you were away"))
        << testing::PrintToString(Toasts());
    EXPECT_EQ(ui().FindLabel("FoodCount")->text, "11");

    // In play.
    pet->AliveData()->AwakeTimeRemain = 0.05f;
    ASSERT_TRUE(ui().WaitUntil([&] { return ui().FindLabel("FoodCount")->text == "10"; }, 600));
    bool rising = false;
    for (const auto& t : world().ActiveScene()->FindObjectOfType<Pet::MealsView>(true)->flyTexts)
        rising = rising || (t->gameObject()->ActiveInHierarchy() && t->text.rfind("−1 ", 0) == 0);
    EXPECT_TRUE(rising);
    EXPECT_EQ(Toasts().size(), 1u) << "a meal in play is no news";
}

}  // namespace

namespace {

// A player's tap on a sleeping pet goes through the real pointer path: other pets walking in front
// of it, a drop lying beside it and the painted field behind it do not take a tap aimed at the
// part of the pet that shows; a popup over the farm does, and the pet stays asleep under it.
TEST_F(FarmFlowTest, ASleepingPetAmongOthersIsFedByATapWhereItShows) {
    ASSERT_TRUE(WaitPlayable());
    Asset<DataManager::SavedDataBoolObject>(Farm::kOwnedFirstEgg)->SetValue(true);
    for (int i = 0; i < 3; ++i) Asset<Pet::PetUpgradeData>("Chick")->BuyNewPet();
    StartAtLevel(10);
    ui().WaitSeconds(1.2f);
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ui().Wait(2);
    ASSERT_EQ(Area()->ListGeneratedPet().size(), 3u);
    auto* sleeper = dynamic_cast<Pet::PetView*>(Area()->ListGeneratedPet()[0]);
    sleeper->AliveData()->AwakeTimeRemain = 0.05f;
    ASSERT_TRUE(ui().WaitUntil([&] { return sleeper->Asleep(); }, 400));
    for (auto& food : Asset<Pet::FoodDataStore>(Farm::kFoodDataStore)->data) food->Buy(1);

    // A popup over the farm takes the tap.
    const Vector3 at = sleeper->gameObject()->Position();
    auto* popups = Asset<Ui::PopupEvent>(Names::kPopupEvent);
    ASSERT_NE(popups, nullptr);
    auto* gift = popups->GetPopup<Ui::PopupGiftDouble>();
    ASSERT_NE(gift, nullptr);
    gift->OpenGolds(
        5, [] {}, [] {});
    ui().Wait(40);
    TapFarm(sleeper->gameObject());
    ui().Wait(3);
    EXPECT_TRUE(sleeper->Asleep()) << "a tap on the popup reached the pet under it";
    gift->Close();
    ui().Wait(40);

    // Another pet stands in front of its right half, a drop lies at its left; the tap on the
    // middle of its left half (between the two) wakes it.
    auto* walker = dynamic_cast<Pet::PetView*>(Area()->ListGeneratedPet()[1]);
    const float size = sleeper->gameObject()->GetComponent<BoxCollider2D>()->size.x;
    walker->gameObject()->SetPosition({at.x + size * 0.6f, at.y, at.z - 0.05f});
    Area()->GenerateHeart(1, {at.x - size * 1.4f, at.y, at.z - 1});
    ui().Wait(1);
    ui().TapWorld({at.x - size * 0.2f, at.y, at.z});
    ui().Wait(3);
    EXPECT_FALSE(sleeper->Asleep()) << "the tap on the showing half of the sleeping pet was swallowed";
}

}  // namespace

namespace {

// The farm's autoplay errand taps a player's way: a sleeping pet under an open popup is not
// tapped through it. The errand gives the visit up, says why, and the run goes on instead of
// tapping there for ever.
TEST_F(FarmFlowTest, TheFarmErrandGivesUpAVisitWhoseTapsAPopupSwallows) {
    struct Hands : Shell::AutoplayHands {
        Pet::FarmSwitch* farm = nullptr;
        int taps = 0;
        void Tap(Vector2 screen) override {
            ++taps;
            Input::QueuePointerDown(screen);
            Input::QueuePointerUp(screen);
        }
        bool PressIfShowing(Button* button) override {
            if (!farm || button != farm->farmButton.Get()) return false;  // the popup covers the rest
            farm->ShowFarm();
            return true;
        }
        bool WatchAds() const override { return false; }
    } hands;
    ASSERT_TRUE(WaitPlayable());
    Asset<DataManager::SavedDataBoolObject>(Farm::kOwnedFirstEgg)->SetValue(true);
    Asset<Pet::PetUpgradeData>("Chick")->BuyNewPet();
    StartAtLevel(10);
    ui().WaitSeconds(1.2f);
    ASSERT_TRUE(ui().PressButton("FarmTab"));
    ui().Wait(2);
    auto* pet = dynamic_cast<Pet::PetView*>(Area()->ListGeneratedPet().at(0));
    pet->AliveData()->AwakeTimeRemain = 0.05f;
    ASSERT_TRUE(ui().WaitUntil([&] { return pet->Asleep(); }, 400));
    for (auto& food : Asset<Pet::FoodDataStore>(Farm::kFoodDataStore)->data) food->Buy(1);
    ASSERT_TRUE(ui().PressButton("PlayTab"));
    auto* gift = Asset<Ui::PopupEvent>(Names::kPopupEvent)->GetPopup<Ui::PopupGiftDouble>();
    gift->OpenGolds(
        5, [] {}, [] {});
    ui().Wait(40);

    // The scene adds the errand only to an autoplay run; this one is driven by hand.
    auto* errand = Area()->gameObject()->AddComponent<Pet::FarmAutoplay>();
    errand->area = Area();
    errand->farmSwitch = Switch();
    errand->gold = Gold();
    errand->hearts = Hearts();
    hands.farm = Switch();
    errand->Begin(10);
    int steps = 0;
    while (errand->Step(hands) && steps < 3000) {
        ++steps;
        ui().Wait(1);
    }
    EXPECT_LT(steps, 3000) << "the errand never ended its visit";
    EXPECT_EQ(hands.taps, 0) << "a tap went to the popup over the pet";
    EXPECT_TRUE(pet->Asleep());
    bool said = false;
    for (const auto& e : logs.Entries())
        said = said || e.text.find("autoplay: the farm gives up this visit after 30 tries: taps on") == 0;
    EXPECT_TRUE(said) << "no reason in the log";
}

}  // namespace
