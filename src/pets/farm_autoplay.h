#pragma once
// The farm's part of an autoplay run (farm_autoplay.cpp, and shops_autoplay.cpp for the shops).
#include <string>

#include "persistence/money.h"
#include "pets/farm_switch.h"
#include "pets/pet_area.h"
#include "pets/pet_collection.h"
#include "pets/pet_of_the_day.h"
#include "pets/shops.h"
#include "shell/autoplay_errands.h"

namespace Pet {

// The farm's part of an autoplay run: at each level's start, once the farm is open, go there,
// hatch a ready egg, buy one when the gold reaches, tap the drops, feed a wishing pet, return.
class FarmAutoplay : public Platform::Component, public Shell::IAutoplayErrand {
    TM_COMPONENT(FarmAutoplay)
  public:
    Platform::Ref<PetAreaView> area;
    Platform::Ref<FarmSwitch> farmSwitch;
    Platform::Ref<DataManager::MoneyStoreObject> gold;
    Platform::Ref<DataManager::MoneyStoreObject> hearts;
    // Seconds of farm time per visit (drops need a moment to pop out).
    float visitSeconds = 3;
    // Stop the run on the farm once it shows this many pets (pictures of the farm); 0: never.
    static inline int stopWithPets = 0;
    // Selling a pet of a species the farm has too many of (the scene wires its buttons).
    Ui::PopupPet::PetSaleErrand sale;
    // The shops, as the errand buys through them (eggs and food), and the run's picture of a shop
    // or a guide ("egg", "food", "guide"; empty: the farm itself).
    Platform::Ref<Ui::PopupShopEgg::PopupShopEgg> shopEgg;
    Platform::Ref<Ui::PopupShopFood::PopupShopFood> shopFood;
    Platform::Ref<Platform::Button> foodShopButton;
    static inline std::string pictureShop;
    // The card of the day's pet: the errand answers it with OK, or, for the run's picture of it
    // (pictureOfTheDay), ends the run on it.
    Platform::Ref<PetOfTheDay> petOfTheDay;
    static inline bool pictureOfTheDay = false;

    void Awake() override;
    void OnDestroy() override;
    void Begin(int levelIndex) override;
    bool Step(Shell::AutoplayHands& hands) override;
    std::string Summary() const override;

  private:
    // Taps a farm object where it shows; false (a try that came to nothing) when the tap would
    // land on something else.
    bool TapWorld(Shell::AutoplayHands& hands, Platform::GameObject* target);
    // One step of a visit on the farm, and of the visit that ends the run on its picture.
    bool VisitStep(Shell::AutoplayHands& hands, PetAreaView& farm);
    bool PictureStep(Shell::AutoplayHands& hands, PetAreaView& farm);
    bool SellStep(Shell::AutoplayHands& hands);
    bool PetOfTheDayStep(Shell::AutoplayHands& hands, PetOfTheDay& card);
    // The shops' part of a visit (shops_autoplay.cpp): true while it took a step.
    bool ShopStep(Shell::AutoplayHands& hands, bool picture);
    // The egg shop open: buy the dearest egg the gold reaches; the food shop open: the food the
    // pet being fed wishes for.
    bool EggShopStep(Shell::AutoplayHands& hands);
    bool FoodShopStep(Shell::AutoplayHands& hands);
    bool FeedStep(Shell::AutoplayHands& hands, PetView* pet);
    bool ShopPictureReady() const;
    bool ShopPictureDue() const;
    bool ShopPictureStep(Shell::AutoplayHands& hands);
    std::string ShopSummary() const;
    int _foodBought = 0;
    int _shopStage = 0;
    int _shopVisits = 0;  // food-shop openings this visit (a pet under a drop cannot be reached)
    Platform::Ref<PetView> _feeding;
    float _shopTime = 0;
    enum class Phase { Idle, Going, Visit, Leaving, Done };
    Phase _phase = Phase::Done;
    float _time = 0;
    int _wait = 0;
    bool _joined = false;
    bool _boughtThisVisit = false;
    Shell::ErrandPatience _patience{30};
};

}  // namespace Pet
