// The shops' place on the farm and the farm's guides: the buy-egg button opens the egg shop, a
// button beside the hearts flag and a sleeping pet's tap open the food shop; the red dot and the
// hint at the buy-egg button, the hint at the hearts flag; and the run's pictures of them.
#include "persistence/data_storage.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/scene_assets.h"
#include "scenes/shops_scene.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("farm_guides",
                       {"egg_hint_bob", "egg_hint_size", "egg_hint_x", "egg_hint_y", "food_button",
                        "food_button_font", "food_button_icon", "food_button_label", "food_count",
                        "food_count_font", "leaderboard_hint", "leaderboard_hint_bob",
                        "leaderboard_min_level_index", "meal_text", "meal_text_rise", "red_dot_size",
                        "red_dot_x", "red_dot_y"});

using namespace ShopAssetNames;

// Adds a square sprite in world units to an object and returns it for further setup. The sorting
// order decides what covers what: the red dot at 34 lies over the buy-egg button's plate (30), egg
// (32) and price (33), and the hand at 48 lies over the dot.
Platform::SpriteRenderer* Picture(Platform::GameObject* g, const std::string& sprite, float size, int order) {
    auto* r = g->AddComponent<Platform::SpriteRenderer>();
    r->sprite = Platform::Sprite{sprite};
    r->size = {size, size};
    r->sortingOrder = order;
    return r;
}

// The red dot and the pointing hint on the buy-egg button, which opens the egg shop.
void BuildEggGuides(const UiSpec& ui, const ShopLinks& links, ShopScene& out) {
    // The pictures become children of the button, while the components that drive them go on the
    // button itself. Hiding the hint below therefore does not switch off the guide that has to
    // show it again.
    Platform::GameObject* buy = links.buyEgg->gameObject();
    Platform::GameObject* dot = buy->CreateChild("RedDot");
    dot->SetLocalPosition({ui.Number("red_dot_x"), ui.Number("red_dot_y"), -0.3f});
    auto* redDot = buy->AddComponent<Pet::Raw::RedDotEgg>();
    redDot->dotView = Picture(dot, Art::kBadge, ui.Number("red_dot_size"), 34);
    redDot->goldStore = Shared().gold;
    redDot->petArea = links.area;
    redDot->eggDataStore = Farm().eggs;

    Platform::GameObject* hint = buy->CreateChild("OpenShopHint");
    hint->SetLocalPosition({ui.Number("egg_hint_x"), ui.Number("egg_hint_y"), -0.4f});
    Picture(hint, Art::kHand, ui.Number("egg_hint_size"), 48);
    auto* bob = hint->AddComponent<Pet::Raw::HintBob>();
    bob->amplitude = ui.Number("egg_hint_bob");
    bob->direction = {0, 1};
    hint->SetActive(false);
    // The guide takes the red dot's own gold store, so both judge the same balance. It also needs
    // the hint built and hidden first, and the saved flag made by CreateShopAssets.
    auto* guide = buy->AddComponent<Pet::Raw::TutorialClickToOpenShopBuyEggView>();
    guide->redDotEggView = redDot;
    guide->tutView = hint;
    guide->gold = redDot->goldStore;
    guide->passedTutorial = Farm().passedTutorialOpenShopBuyEgg;
    guide->petDataStore = Farm().pets;

    Ui::PopupShopEgg::PopupShopEgg* shop = out.shopEgg;
    links.buyEgg->onClick.AddListener(
        shop, std::function<void(Ui::PopupShopEgg::PopupShopEgg&)>([](Ui::PopupShopEgg::PopupShopEgg& s) {
            PlayShopSound(Art::kSoundButton);
            s.Open();
        }));
    // Both egg hints have done their work once an egg is bought.
    shop->onEggBought.AddListener(guide, &Pet::Raw::TutorialClickToOpenShopBuyEggView::OnPassedTut);
    // The cast gives null both when the shop's template has no tutorial and when it has another
    // kind, and in either case the shop works without this second listener.
    if (auto* inShop = dynamic_cast<Pet::Raw::TutorialClickToBuyEggView*>(shop->template_->tutorial.Get()))
        shop->onEggBought.AddListener(inShop, &Pet::Raw::TutorialClickToBuyEggView::OnPassedTut);
}

// The food-shop button beside the hearts flag.
void BuildFoodShopButton(const UiSpec& ui, const ShopLinks& links, ShopScene& out) {
    Platform::Button* button =
        MakeButton(links.farmCanvas, "FoodShopButton", ui.Rect("food_button"), "", Art::kPanelDark);
    MakeImage(button->gameObject(), "FoodIcon", ui.Rect("food_button_icon"), "emoji:🥕")->raycastTarget =
        false;
    Platform::Text* label = MakeLabel(button->gameObject(), "FoodLabel", ui.Rect("food_button_label"),
                                      "shop_food_button", static_cast<int>(ui.Number("food_button_font")));
    label->color = Platform::Color::White();
    button->onClick.AddListener([] { OpenFoodShop(); });
    out.foodShopButton = button;
    // The meals view is optional: without it the button still opens the shop and simply carries no
    // count. With it, the count and the rising texts are made here but driven by that view.
    if (Pet::MealsView* meals = links.meals) {
        const int countFont = static_cast<int>(ui.Number("food_count_font"));
        meals->countView = MakeText(button->gameObject(), "FoodCount", ui.Rect("food_count"), "0", countFont);
        meals->countView->color = Platform::Color::White();
        // Under the button, so a meal's "−1" rises over it from the count.
        for (int i = 0; i < 4; ++i) {
            // Four texts are made once and lent to the meals view, empty and hidden until it uses
            // them. They share the count's font size, so a rising amount matches the number it
            // leaves.
            Platform::Text* fly = MakeText(links.farmCanvas, "MealText", ui.Rect("meal_text"), "", countFont);
            fly->color = {1, 0.93f, 0.55f, 1};
            fly->gameObject()->SetActive(false);
            meals->flyTexts.emplace_back(fly);
        }
        meals->flyDistance = ui.Number("meal_text_rise");
    }
}

// The hint at the hearts flag, from a level on, until the flag is tapped.
void BuildLeaderboardGuide(const UiSpec& ui, const ShopLinks& links) {
    // BuildShops calls this without a check of its own, so a farm built without the flag is turned
    // away here.
    if (!links.heartFlag) return;
    Platform::GameObject* flag = links.heartFlag->gameObject();
    Platform::Image* hand = MakeImage(flag, "LeaderboardHint", ui.Rect("leaderboard_hint"), Art::kHand);
    // The hand lies over the flag and must let taps through, because the tap on the flag is what
    // ends this guide.
    hand->raycastTarget = false;
    auto* bob = hand->gameObject()->AddComponent<Pet::Raw::HintBob>();
    bob->amplitude = ui.Number("leaderboard_hint_bob");
    bob->direction = {0, 1};
    hand->gameObject()->SetActive(false);
    auto* guide = flag->AddComponent<Pet::Raw::TotalHeartView::LeaderboardTutorialView>();
    guide->tutView = hand->gameObject();
    guide->levelIndex = Shared().levelIndex;
    guide->minLevelIndexToShow = static_cast<int>(ui.Number("leaderboard_min_level_index"));
    guide->passedTutorial = Farm().passedTutorialLeaderboard;
    links.heartFlag->onClick.AddListener(guide,
                                         &Pet::Raw::TotalHeartView::LeaderboardTutorialView::OnPassedTut);
}

}  // namespace

// Creates the four saved flags of the shop guides, each false until set, in the shared game data.
// CreateFarmAssets calls it while filling the same struct. It must run before BuildShops, whose
// guides copy these pointers out of Farm().
void CreateShopAssets(FarmAssets& assets) {
    auto* gameData = Shared().gameData;
    const auto flag = [gameData](const char* name) {
        return MakeSaved<DataManager::SavedDataBoolObject>(name, gameData, false);
    };
    assets.completedTutorialBuyFood = flag(kCompletedTutorialBuyFood);
    assets.passedTutorialOpenShopBuyEgg = flag(kPassedTutorialOpenShopBuyEgg);
    assets.passedTutorialBuyEgg = flag(kPassedTutorialBuyEgg);
    assets.passedTutorialLeaderboard = flag(kPassedTutorialLeaderboard);
}

// Finds the popup by its type at the moment of the tap. The pet templates can therefore be wired
// to this function before BuildShops has made the shop. With no popup event or no such popup, the
// tap does nothing and makes no sound.
void OpenFoodShop() {
    auto* popups = Shared().popupEvent;
    if (auto* shop = popups ? popups->GetPopup<Ui::PopupShopFood::PopupShopFood>() : nullptr) {
        PlayShopSound(Art::kSoundButton);
        shop->Open();
    }
}

// The popups come first because the egg guides attach to out.shopEgg. The bot comes last because
// it copies the food button, which stays null when there is no farm canvas to hold it.
ShopScene BuildShops(GameScene& game, const ShopLinks& links) {
    ShopScene out;
    const UiSpec ui = UiSpec::Load("farm_guides");
    out.shopEgg = BuildPopupShopEgg(game.popupRoot);
    out.shopFood = BuildPopupShopFood(game.popupRoot);
    if (links.buyEgg) BuildEggGuides(ui, links, out);
    if (links.farmCanvas) BuildFoodShopButton(ui, links, out);
    BuildLeaderboardGuide(ui, links);
    if (Pet::FarmAutoplay* bot = links.autoplay) {
        bot->shopEgg = out.shopEgg;
        bot->shopFood = out.shopFood;
        bot->foodShopButton = out.foodShopButton;
    }
    return out;
}

// Takes its own option and value out of the arguments and keeps the others in order:
// "--farm-picture egg --x" leaves "--x". The list is replaced at the end, so a refusal leaves it
// as it was. When the option is given twice, the later value wins.
bool TakeShopOptions(std::vector<std::string>& args, std::string& error) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--farm-picture") {
            rest.push_back(args[i]);
            continue;
        }
        // Stepping the index here also consumes the value, so it is not passed on as an argument.
        // An option at the very end gets an empty value, which the next check refuses.
        const std::string v = i + 1 < args.size() ? args[++i] : std::string();
        if (v != "egg" && v != "food" && v != "guide") {
            error = "--farm-picture wants egg, food or guide, not '" + v + "'";
            return false;
        }
        Pet::FarmAutoplay::pictureShop = v;
    }
    args = std::move(rest);
    return true;
}

std::string ShopUsage() {
    return "  --farm-picture S   with --farm-stop: the run ends on the egg shop, the food shop or the\n"
           "                     guides at the buy-egg button (egg, food, guide)\n";
}

}  // namespace Content
