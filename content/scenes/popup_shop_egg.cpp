// The egg shop: every egg kind in catalogue order with its picture, name and price, the hint at
// the first row's buy button until an egg was bought, and an advertisement that pays gold.
#include "persistence/money.h"
#include "scenes/content_catalogue.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/puzzle_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/shops_scene.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("popup_shop_egg",
                       {"avatar", "buy_button", "close_button", "close_font", "coin_icon", "header",
                        "heart_effect", "hint", "hint_bob", "name", "name_font", "panel", "price",
                        "price_font", "reward_button", "row", "row_step", "title", "title_font"});

// The hint at a row's buy button until an egg was bought; only the first row's shows.
Pet::Raw::TutorialClickToBuyEggView* MakeBuyEggHint(Platform::GameObject* row, const UiSpec& ui,
                                                    Ui::PopupShopFood::ButtonBuyView* buy) {
    Platform::GameObject* guide = MakeGroup(row, "BuyEggGuide", Fill());
    Platform::Image* hand = MakeImage(guide, "Hint", ui.Rect("hint"), Art::kHand);
    hand->raycastTarget = false;
    auto* bob = hand->gameObject()->AddComponent<Pet::Raw::HintBob>();
    bob->amplitude = ui.Number("hint_bob");
    bob->direction = {0, 1};
    auto* tutorial = guide->AddComponent<Pet::Raw::TutorialClickToBuyEggView>();
    tutorial->buttonBuy = buy;
    tutorial->tutView = hand->gameObject();
    tutorial->passedTutorial = Farm().passedTutorialBuyEgg;
    tutorial->petDataStore = Farm().pets;
    return tutorial;
}

// The row template: the egg's picture, its name, the buy button and the hint.
Ui::PopupShopEgg::ItemView* MakeEggRow(Platform::GameObject* panel, const UiSpec& ui) {
    Platform::Image* band = MakeImage(panel, "EggRow", ui.Rect("row"), Art::kPanelDark, true);
    band->color = {1, 1, 1, 0.35f};
    band->raycastTarget = false;
    Platform::GameObject* row = band->gameObject();
    auto* item = row->AddComponent<Ui::PopupShopEgg::ItemView>();
    item->avatarView = MakeImage(row, "Avatar", ui.Rect("avatar"), "emoji:🥚");
    item->avatarView->raycastTarget = false;
    item->nameView = MakeText(row, "Name", ui.Rect("name"), "", static_cast<int>(ui.Number("name_font")));
    item->nameView->alignment = Platform::TextAnchor::MiddleLeft;
    item->buttonBuyView = MakeBuyButton(row, ui);
    auto* tutorial = MakeBuyEggHint(row, ui, item->buttonBuyView.Get());
    item->tutorial = tutorial;
    // Buying is what the hint asks for.
    item->buttonBuyView->gameObject()->GetComponent<Platform::Button>()->onClick.AddListener(
        tutorial, &Pet::Raw::TutorialClickToBuyEggView::OnPassedTut);
    row->SetActive(false);
    return item;
}

}  // namespace

Ui::PopupShopEgg::PopupShopEgg* BuildPopupShopEgg(Platform::GameObject* popupRoot) {
    const UiSpec ui = UiSpec::Load("popup_shop_egg");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupShopEgg", Fill());
    auto* popup = root->AddComponent<Ui::PopupShopEgg::PopupShopEgg>();
    MakeDim(root);
    Platform::GameObject* panel = MakeTitledPanel(root, ui, "shop_egg_title", 50);
    popup->data = Farm().eggs;
    popup->gold = Shared().gold;
    popup->heart = Shared().hearts;
    popup->rowStep = {0, ui.Number("row_step")};
    popup->template_ = MakeEggRow(panel, ui);

    // Hearts from a reward pop up a heart for a moment.
    Platform::Image* heartEffect = MakeImage(panel, "HeartRewardAdded", ui.Rect("heart_effect"), Art::kHeart);
    heartEffect->raycastTarget = false;
    popup->heartRewardAddedEffect = heartEffect->gameObject();
    popup->playSoundRewardAddedHeart.AddListener([] { PlayShopSound(Art::kSoundCoin); });
    popup->onEggBought.AddListener([] { PlayShopSound(Art::kSoundCoin); });

    // Short of gold for an egg: an advertisement pays some.
    RewardButton reward =
        MakeRewardButton(panel, "FreeGoldButton", ui.Rect("reward_button"), "shop_free_gold");
    const int golds = Catalogue().farm.eggShopAdGold;
    reward.reward->onRewardSuccess.AddListener(
        popup, std::function<void(Ui::PopupShopEgg::PopupShopEgg&)>(
                   [golds](Ui::PopupShopEgg::PopupShopEgg& shop) { shop.AddGold(golds); }));

    Platform::Button* close = MakeCloseCross(panel, ui);
    close->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    popup->closeButton = close;
    return popup;
}

}  // namespace Content
