#pragma once
// The farm's shops and guides in the game scene: the egg shop behind the buy-egg button, the food
// shop behind its button on the farm and behind a sleeping pet's tap, the red dot and the
// pointing hints with their saved flags, and the pictures a run can end on.
#include <string>
#include <vector>

#include "pets/farm_autoplay.h"
#include "pets/guides.h"
#include "pets/meals_view.h"
#include "pets/pet_area.h"
#include "pets/shops.h"
#include "scenes/game_scene.h"
#include "scenes/ui_builders.h"

namespace Content {

namespace ShopAssetNames {
// Saved flags (SavedDataBoolObject): the player has bought food once, and the three hints passed.
inline constexpr const char* kCompletedTutorialBuyFood = "CompletedTutorialBuyFood";
inline constexpr const char* kPassedTutorialOpenShopBuyEgg = "PassedTutorialOpenShopBuyEgg";
inline constexpr const char* kPassedTutorialBuyEgg = "PassedTutorialBuyEgg";
inline constexpr const char* kPassedTutorialLeaderboard = "PassedTutorialLeaderboard";
}  // namespace ShopAssetNames

struct FarmAssets;
// Makes the shops' saved flags (called with the farm's assets) and keeps them in assets.
void CreateShopAssets(FarmAssets& assets);

// What of the farm the shops hang on.
struct ShopLinks {
    Pet::PetAreaView* area = nullptr;
    Pet::ButtonBuyEgg* buyEgg = nullptr;
    Platform::GameObject* farmCanvas = nullptr;  // where the farm's buttons stand
    Platform::Button* heartFlag = nullptr;
    Pet::FarmAutoplay* autoplay = nullptr;
    Pet::MealsView* meals = nullptr;  // the food button shows its count and meals
};

struct ShopScene {
    Ui::PopupShopEgg::PopupShopEgg* shopEgg = nullptr;
    Ui::PopupShopFood::PopupShopFood* shopFood = nullptr;
    Platform::Button* foodShopButton = nullptr;
};

// One file per popup.
Ui::PopupShopEgg::PopupShopEgg* BuildPopupShopEgg(Platform::GameObject* popupRoot);
Ui::PopupShopFood::PopupShopFood* BuildPopupShopFood(Platform::GameObject* popupRoot);
// Both shops, their buttons on the farm and the guides.
ShopScene BuildShops(GameScene& game, const ShopLinks& links);

// Opens the food shop (a sleeping pet tapped without its food, the food-shop button).
void OpenFoodShop();

// The buy button both shops' rows use ("buy_button", "coin_icon", "price", "price_font" of the
// layout): a green look with the price while the gold reaches, a grey one while not.
Ui::PopupShopFood::ButtonBuyView* MakeBuyButton(Platform::GameObject* row, const UiSpec& ui);
void PlayShopSound(const char* clipName);

// Takes --farm-picture egg|food|guide out of args (an autoplay run on the farm ends on that shop
// or on the guides at the buy-egg button).
bool TakeShopOptions(std::vector<std::string>& args, std::string& error);
std::string ShopUsage();

}  // namespace Content
