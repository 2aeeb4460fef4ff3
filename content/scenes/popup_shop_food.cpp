// The food shop: every food kind with its picture, name, units held and price, the sleeping pets
// on the farm that wish for it (a highlighted row while fewer are held than wished for), the hint
// to buy food once, and an advertisement that fills the stock.
#include <algorithm>
#include <cctype>

#include "persistence/money.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/puzzle_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/shops_scene.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("popup_shop_food",
                       {"avatar",         "buy_button", "close_button", "close_font", "coin_icon",
                        "header",         "hint",       "hint_bob",     "name",       "name_font",
                        "owned",          "owned_font", "panel",        "price",      "price_font",
                        "reward_button",  "row",        "row_step",     "title",      "title_font",
                        "wish_font",      "wish_item",  "wish_label",   "wish_max",   "wish_plus",
                        "wish_plus_font", "wish_step"});

// "food_carrot" for Carrot; the catalogue's name without such a text.
std::string FoodName(const Pet::IFoodData& food) {
    std::string key = "food_" + food.Name();
    // Each byte goes to tolower as unsigned char, since a negative char, as in a non-ASCII name,
    // would be undefined behaviour there.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    const Localization::TextLocalizeData* t = Localization::FindText(key);
    return t ? t->Text() : food.Name();
}

// Builds one full-size look of a buy button: background, coin and price. It also adds its price
// text to the view's costView, so calling it once per look leaves the view holding the price texts
// of both.
Platform::GameObject* MakeBuyLook(Platform::GameObject* button, const UiSpec& ui, const char* name,
                                  const char* sprite, Ui::PopupShopFood::ButtonBuyView* view) {
    Platform::Image* look = MakeImage(button, name, Fill(), sprite, true);
    // The look covers the whole button, so it and its coin stay out of hit testing and leave the
    // press to the button's own image.
    look->raycastTarget = false;
    MakeImage(look->gameObject(), "Coin", ui.Rect("coin_icon"), Art::kCoin)->raycastTarget = false;
    Platform::Text* price = MakeText(look->gameObject(), "Price", ui.Rect("price"), "",
                                     static_cast<int>(ui.Number("price_font")));
    price->color = Platform::Color::White();
    price->alignment = Platform::TextAnchor::MiddleLeft;
    // The price stays on one line however many digits it has.
    price->wrap = false;
    view->costView.emplace_back(price);
    return look->gameObject();
}

}  // namespace

// The sound manager is looked up at each call, not when a listener is registered; without one the
// call does nothing.
void PlayShopSound(const char* clipName) {
    if (auto* sounds = Shared().soundManagerEvent) sounds->PlayEffect(Platform::AudioClip::Named(clipName));
}

// Used by the rows of both the food and the egg shop, so the layout passed in must hold
// buy_button, coin_icon, price and price_font. The view sits on the same object as the Button
// component; the egg shop relies on that when it fetches the Button through the returned view.
Ui::PopupShopFood::ButtonBuyView* MakeBuyButton(Platform::GameObject* row, const UiSpec& ui) {
    Platform::Button* button = MakeButton(row, "BuyButton", ui.Rect("buy_button"), "", Art::kWhite);
    // The button's own image is made transparent and only takes presses; what the player sees
    // comes from the Active and Inactive looks below.
    button->gameObject()->GetComponent<Platform::Image>()->color = Platform::Color::Clear();
    auto* view = button->gameObject()->AddComponent<Ui::PopupShopFood::ButtonBuyView>();
    view->goldStore = Shared().gold;
    view->groupActive = MakeBuyLook(button->gameObject(), ui, "Active", Art::kButtonGreen, view);
    view->groupInactive = MakeBuyLook(button->gameObject(), ui, "Inactive", Art::kButtonGrey, view);
    button->onClick.AddListener(view, &Ui::PopupShopFood::ButtonBuyView::OnClick);
    return view;
}

namespace {

// The sleeping pets that wish for a row's food, up to a few pictures and "+N".
Ui::PopupShopFood::WishListView* MakeWishList(Platform::GameObject* row, const UiSpec& ui) {
    // The label is a child of the row, beside the WishList group and not inside it, so switching
    // the group off would not hide it. That is why the list gets its own reference to it.
    Platform::Text* wishLabel = MakeLabel(row, "WishLabel", ui.Rect("wish_label"), "shop_food_wishes",
                                          static_cast<int>(ui.Number("wish_font")));
    wishLabel->alignment = Platform::TextAnchor::MiddleLeft;
    wishLabel->color = {0.45f, 0.36f, 0.28f, 1};
    Platform::GameObject* wishes = MakeGroup(row, "WishList", Fill());
    auto* wishList = wishes->AddComponent<Ui::PopupShopFood::WishListView>();
    wishList->maxCount = static_cast<int>(ui.Number("wish_max"));
    wishList->itemStep = ui.Number("wish_step");
    wishList->label = wishLabel->gameObject();
    // Only one pet picture and one plus text are built here; the list receives them together with
    // the limit and the spacing from the layout.
    Platform::Image* wishPicture = MakeImage(wishes, "WishPet", ui.Rect("wish_item"), "emoji:🐥");
    wishPicture->raycastTarget = false;
    auto* wishItem = wishPicture->gameObject()->AddComponent<Ui::PopupShopFood::WishListItemView>();
    wishItem->view = wishPicture;
    wishList->item = wishItem;
    Platform::Text* plus = MakeText(wishes, "WishPlus", ui.Rect("wish_plus"), "+0",
                                    static_cast<int>(ui.Number("wish_plus_font")));
    auto* plusView = plus->gameObject()->AddComponent<Ui::PopupShopFood::WishListItemPlusView>();
    plusView->textView = plus;
    wishList->itemPlus = plusView;
    return wishList;
}

// The row's two backgrounds: plain, and lit while fewer are held than wished for.
void MakeRowBackgrounds(Platform::GameObject* row, Ui::PopupShopFood::ItemView* item) {
    // Both backgrounds fill the row and are left active here; choosing between them is up to the
    // item, through the two references set at the end.
    Platform::Image* normal = MakeImage(row, "BgNormal", Fill(), Art::kPanelDark, true);
    normal->color = {1, 1, 1, 0.35f};
    normal->raycastTarget = false;
    Platform::Image* high = MakeImage(row, "BgHighLight", Fill(), Art::kButtonOrange, true);
    high->color = {1, 1, 1, 0.8f};
    high->raycastTarget = false;
    item->bgNormal = normal->gameObject();
    item->bgHighLight = high->gameObject();
}

// The row template: its backgrounds, the food, the wishes, the buy button, the hint.
Ui::PopupShopFood::ItemView* MakeFoodRow(Platform::GameObject* panel, const UiSpec& ui) {
    Platform::GameObject* row = MakeGroup(panel, "FoodRow", ui.Rect("row"));
    auto* item = row->AddComponent<Ui::PopupShopFood::ItemView>();
    // The backgrounds go in before the row's other children, so that they lie behind the picture,
    // texts and button.
    MakeRowBackgrounds(row, item);
    item->avatarView = MakeImage(row, "Avatar", ui.Rect("avatar"), "emoji:🥕");
    item->avatarView->raycastTarget = false;
    auto* punch = item->avatarView->gameObject()->AddComponent<Pet::Raw::PunchScale>();
    item->onPressBuySuccess.AddListener(punch, &Pet::Raw::PunchScale::Play);
    item->playSoundPressBuySuccess.AddListener([] { PlayShopSound(Art::kSoundCoin); });
    item->nameView = MakeText(row, "Name", ui.Rect("name"), "", static_cast<int>(ui.Number("name_font")));
    item->nameView->alignment = Platform::TextAnchor::MiddleLeft;
    // The function is handed over, not a finished name, because the template has no food yet.
    item->nameText = FoodName;
    item->ownedView = MakeText(row, "Owned", ui.Rect("owned"), "", static_cast<int>(ui.Number("owned_font")));
    item->ownedText = Localization::FindText("shop_food_owned");
    item->buttonBuyView = MakeBuyButton(row, ui);
    // This is the holder of the farm's area, not the area itself, which may be absent when no farm
    // is on screen.
    item->petAreaViewInstance = Farm().areaInstance;
    item->completedTutorialBuyFood = Farm().completedTutorialBuyFood;
    item->wishListView = MakeWishList(row, ui);

    Platform::Image* hand = MakeImage(row, "BuyFoodHint", ui.Rect("hint"), Art::kHand);
    // The hand points at the buy button and must not catch the press meant for it.
    hand->raycastTarget = false;
    auto* bob = hand->gameObject()->AddComponent<Pet::Raw::HintBob>();
    bob->amplitude = ui.Number("hint_bob");
    // The hand moves only up and down; the layout's hint_bob sets how far.
    bob->direction = {0, 1};
    item->tutorialView = hand->gameObject();
    // The template itself stays hidden; it serves the popup only as the pattern for its rows.
    row->SetActive(false);
    return item;
}

}  // namespace

// Builds the popup under popupRoot and returns its component, which sits on the root above both
// the dim and the panel. The data, gold store, row step and template are all set before it is
// returned.
Ui::PopupShopFood::PopupShopFood* BuildPopupShopFood(Platform::GameObject* popupRoot) {
    const UiSpec ui = UiSpec::Load("popup_shop_food");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupShopFood", Fill());
    auto* popup = root->AddComponent<Ui::PopupShopFood::PopupShopFood>();
    // The dim is made before the panel so that it lies behind it.
    MakeDim(root);
    Platform::GameObject* panel = MakeTitledPanel(root, ui, "shop_food_title", 50);
    popup->data = Farm().foods;
    popup->gold = Shared().gold;
    // The step has no sideways part, so the rows form a single column.
    popup->rowStep = {0, ui.Number("row_step")};
    popup->template_ = MakeFoodRow(panel, ui);

    // An advertisement fills the stock: two of every food.
    RewardButton reward =
        MakeRewardButton(panel, "FullFoodButton", ui.Rect("reward_button"), "shop_full_food");
    // Filling the stock hangs on the advertisement's success, not on the button press, so an
    // advertisement that does not succeed gives no food.
    reward.reward->onRewardSuccess.AddListener(popup, &Ui::PopupShopFood::PopupShopFood::FullFood);
    popup->onAdsFood.AddListener([] { PlayShopSound(Art::kSoundCoin); });

    Platform::Button* close = MakeCloseCross(panel, ui);
    // Close is a member of the base class, so the popup is cast to it to make the listener's
    // target and the member pointer agree in type.
    close->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    popup->closeButton = close;
    return popup;
}

}  // namespace Content
