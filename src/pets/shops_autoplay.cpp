// The autoplay errand's shopping: an egg through the egg shop when the gold reaches, and the food
// a sleeping pet wishes for through the food shop, all by taps on the buttons a player sees; and
// the pictures of a shop or a guide that a run can end on.
#include <fmt/format.h>

#include "pets/farm_autoplay.h"
#include "pets/purchases.h"
#include "platform/time.h"

namespace Pet {

namespace {

enum Stage { kIdle = 0, kEggShopOpening, kFoodShopOpening, kFoodShopClosing, kPictureOpening, kPictureShown };

// Seconds a shop may take to open (or to take taps) before the errand gives it up.
constexpr float kShopPatience = 3;
// Food-shop openings per visit, at most: a pet that a drop lies over is not reached by its tap.
constexpr int kMaxShopVisits = 6;

Platform::Button* ButtonOf(const Ui::PopupShopFood::ButtonBuyView* view) {
    return view ? view->gameObject()->GetComponent<Platform::Button>() : nullptr;
}

bool BuysEggs() {
    return FarmAutoplay::pictureShop != "egg" && FarmAutoplay::pictureShop != "guide";
}

}  // namespace

bool FarmAutoplay::EggShopStep(Shell::AutoplayHands& hands) {
    Ui::PopupShopEgg::PopupShopEgg* shop = shopEgg.Get();
    if (!shop || !shop->Showing() || _shopTime > kShopPatience) {
        if (shop && shop->Showing() && hands.PressIfShowing(shop->closeButton.Get())) return true;
        _shopStage = kIdle;
        if (shop && shop->Showing()) _patience.GiveUp("the farm", "the egg shop cannot be closed");
        return shop && shop->Showing();
    }
    // The dearest egg the gold reaches, so saving up brings rarer pets.
    Ui::PopupShopEgg::ItemView* pick = nullptr;
    for (Ui::PopupShopEgg::ItemView* row : shop->Rows())
        if (row->buttonBuyView && row->buttonBuyView->CanBuy()) pick = row;
    if (!pick) {
        if (hands.PressIfShowing(shop->closeButton.Get())) _shopStage = kIdle;
        return true;
    }
    if (hands.PressIfShowing(ButtonOf(pick->buttonBuyView.Get()))) {
        _shopStage = kIdle;
        _wait = 3;
    }
    return true;
}

bool FarmAutoplay::FoodShopStep(Shell::AutoplayHands& hands) {
    Ui::PopupShopFood::PopupShopFood* shop = shopFood.Get();
    PetView* pet = _feeding.Get();
    IFoodData* wished = pet && pet->WishBubbleView() ? pet->WishBubbleView()->WishData() : nullptr;
    if (!shop || !shop->Showing() || _shopTime > kShopPatience || !wished) {
        _shopStage = shop && shop->Showing() ? kFoodShopClosing : kIdle;
        return true;
    }
    for (Ui::PopupShopFood::ItemView* row : shop->Rows()) {
        if (row->FoodData() != wished) continue;
        if (!row->buttonBuyView || !row->buttonBuyView->CanBuy()) {
            _shopStage = kFoodShopClosing;
            return true;
        }
        if (hands.PressIfShowing(ButtonOf(row->buttonBuyView.Get()))) {
            ++_foodBought;
            _shopStage = kFoodShopClosing;
            _wait = 3;
        }
        return true;
    }
    _shopStage = kFoodShopClosing;
    return true;
}

bool FarmAutoplay::ShopStep(Shell::AutoplayHands& hands, bool picture) {
    PetAreaView* farm = area.Get();
    if (!farm) return false;
    _shopTime += Platform::Time::UnscaledDeltaTime();
    switch (_shopStage) {
        case kIdle:
            break;
        case kEggShopOpening:
            return EggShopStep(hands);
        case kFoodShopOpening:
            return FoodShopStep(hands);
        case kFoodShopClosing: {
            Ui::PopupShopFood::PopupShopFood* shop = shopFood.Get();
            if (shop && shop->Showing() && _shopTime < 2 * kShopPatience) {
                if (hands.PressIfShowing(shop->closeButton.Get())) _wait = 3;
                return true;
            }
            _shopStage = kIdle;
            if (shop && shop->Showing()) _patience.GiveUp("the farm", "the food shop cannot be closed");
            return false;
        }
        default:
            return false;
    }
    // A picture of the farm shows the egg bought on its visit; those of the guides at the buy-egg
    // button want the button.
    if (picture && !BuysEggs()) return false;
    // An egg when the gold reaches: the buy-egg button opens the egg shop.
    if (BuysEggs() && !farm->CurrentEggData() && !_boughtThisVisit && farm->buttonBuyEgg &&
        farm->buttonBuyEgg->gameObject()->ActiveInHierarchy() && shopEgg) {
        IEggData* egg = EggPurchase::Cheapest(farm->ListEggData());
        if (egg && gold && static_cast<double>(gold->Money()) >= static_cast<double>(egg->Cost())) {
            _boughtThisVisit = true;
            if (TapWorld(hands, farm->buttonBuyEgg->gameObject())) {
                _shopStage = kEggShopOpening;
                _shopTime = 0;
                return true;
            }
        }
    }
    return false;
}

bool FarmAutoplay::FeedStep(Shell::AutoplayHands& hands, PetView* pet) {
    IWishBubbleView* bubble = pet->WishBubbleView();
    IFoodData* wished = bubble ? bubble->WishData() : nullptr;
    if (!wished) return false;
    if (wished->Owned() > 0) return TapWorld(hands, pet->gameObject());
    // None held: the tap opens the food shop, where it is bought, if the gold reaches.
    if (!shopFood || !gold || static_cast<double>(gold->Money()) < static_cast<double>(wished->Cost()) ||
        _shopVisits >= kMaxShopVisits)
        return false;
    ++_shopVisits;
    if (!TapWorld(hands, pet->gameObject())) return false;
    _feeding = pet;
    _shopStage = kFoodShopOpening;
    _shopTime = 0;
    return true;
}

bool FarmAutoplay::ShopPictureReady() const {
    const PetAreaView* farm = area.Get();
    if (pictureShop.empty() || !farm) return true;
    if (pictureShop == "food") {
        if (_time <= visitSeconds + 2) return false;
        for (IPetView* pet : farm->ListGeneratedPet())
            if (auto* view = dynamic_cast<PetView*>(pet); view && view->Asleep()) return true;
        return false;
    }
    // The egg shop and the guides at the buy-egg button want the button and the gold for an egg.
    IEggData* egg = EggPurchase::Cheapest(farm->ListEggData());
    return !farm->CurrentEggData() && farm->buttonBuyEgg &&
           farm->buttonBuyEgg->gameObject()->ActiveInHierarchy() && egg && gold &&
           static_cast<double>(gold->Money()) >= static_cast<double>(egg->Cost());
}

// The guides and the egg shop want gold for an egg: without it the visit goes on as usual and
// the run plays on to earn it. The food shop's picture waits on the farm for a sleeping pet.
bool FarmAutoplay::ShopPictureDue() const {
    if (pictureShop == "egg" || pictureShop == "guide") return ShopPictureReady();
    return true;
}

bool FarmAutoplay::ShopPictureStep(Shell::AutoplayHands& hands) {
    PetAreaView* farm = area.Get();
    if (pictureShop.empty() || !farm) return false;
    if (_shopStage != kPictureOpening && _shopStage != kPictureShown) {
        _shopStage = kPictureOpening;
        _shopTime = 0;
    }
    if (_shopStage == kPictureOpening && !ShopPictureReady() && _time < 60) {
        _shopTime = 0;
        return true;
    }
    if (_shopStage == kPictureOpening) {
        bool tapped = pictureShop == "guide";
        if (pictureShop == "egg" && farm->buttonBuyEgg)
            tapped = TapWorld(hands, farm->buttonBuyEgg->gameObject());
        if (pictureShop == "food") tapped = hands.PressIfShowing(foodShopButton.Get());
        if (tapped || _shopTime > kShopPatience) {
            _shopStage = kPictureShown;
            _shopTime = 0;
        }
        return true;
    }
    // A moment for the popup to settle and the hint to bob.
    return _shopTime < 1.2f;
}

std::string FarmAutoplay::ShopSummary() const {
    return fmt::format(", food bought {}", _foodBought);
}

}  // namespace Pet
