// The question before a pet is sold: its picture, the gold and the hearts it pays, sell or not.
// A sale pays at once and shows each payout in the gift popup in turn.
#include "persistence/money.h"
#include "rewards/popup_gift.h"
#include "scenes/game_content.h"
#include "scenes/pet_collection_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"
#include "shell/text_localize_dynamic.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("popup_sell_pet",
                       {"avatar", "avatar_back", "button_font", "close_button", "close_font", "gold_icon",
                        "gold_value", "header", "heart_icon", "heart_value", "last_pet", "last_pet_font",
                        "message", "message_font", "panel", "sell_button", "title", "title_font",
                        "value_font"});

using Ui::PopupSellPet::PopupSellPet;
using Ui::PopupSellPet::SellGift;

// Selling the last of a species says so before the player confirms; the format follows the
// language chosen in the settings.
void MakeLastPetWarning(Platform::GameObject* panel, const UiSpec& ui, PopupSellPet* popup) {
    popup->lastPetView =
        MakeText(panel, "LastPet", ui.Rect("last_pet"), "", static_cast<int>(ui.Number("last_pet_font")));
    popup->lastPetView->color = {0.78f, 0.22f, 0.18f, 1};
    auto* lastFormat = popup->lastPetView->gameObject()->AddComponent<Localization::TextLocalizeDynamic>();
    lastFormat->data = Localization::FindText("pet_sell_last");
    lastFormat->action.AddListener(
        popup, std::function<void(PopupSellPet&, std::string)>(
                   [](PopupSellPet& p, std::string s) { p.lastPetFormat = std::move(s); }));
    if (const Localization::TextLocalizeData* t = Localization::FindText("pet_sell_last"))
        popup->lastPetFormat = t->Text();
    popup->lastPetView->gameObject()->SetActive(false);
}

// A sale pays at once; the gift popup shows each payout in turn, with the collect sound.
void PayThroughTheGiftPopup(PopupSellPet* popup) {
    popup->popupEvent = Shared().popupEvent;
    popup->goldStore = Shared().gold;
    popup->heartStore = Shared().hearts;
    Platform::Ref<Ui::PopupEvent> popups(popup->popupEvent);
    popup->openGift = [popups](SellGift gift, int count, std::function<void()> closed) {
        auto* giftPopup = popups ? popups->GetPopup<Ui::PopupGift>() : nullptr;
        if (!giftPopup) return;
        if (gift == SellGift::Gold)
            giftPopup->OpenGolds(count, std::move(closed));
        else
            giftPopup->OpenHearts(count, std::move(closed));
    };
    auto* sounds = Shared().soundManagerEvent;
    popup->onSold.AddListener([sounds] {
        if (sounds) sounds->PlayEffect(Platform::AudioClip::Named(Art::kSoundDailyCollect));
    });
}

}  // namespace

Ui::PopupSellPet::PopupSellPet* BuildPopupSellPet(Platform::GameObject* popupRoot, PetCollectionScene& out) {
    const UiSpec ui = UiSpec::Load("popup_sell_pet");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupSellPet", Fill());
    auto* popup = root->AddComponent<PopupSellPet>();
    MakeDim(root);
    Platform::GameObject* panel = MakeTitledPanel(root, ui, "pet_sell_title", 44);

    Platform::Image* back = MakeImage(panel, "AvatarBack", ui.Rect("avatar_back"), Art::kGlow);
    back->color = {1, 0.93f, 0.7f, 0.9f};
    back->raycastTarget = false;
    popup->avatarPetView = MakeImage(back->gameObject(), "Avatar", ui.Rect("avatar"), "emoji:🐥");
    MakeLabel(panel, "Message", ui.Rect("message"), "pet_sell_message",
              static_cast<int>(ui.Number("message_font")));
    const int valueFont = static_cast<int>(ui.Number("value_font"));
    MakeImage(panel, "GoldIcon", ui.Rect("gold_icon"), Art::kCoin);
    popup->goldValue = MakeText(panel, "GoldValue", ui.Rect("gold_value"), "", valueFont);
    popup->goldValue->alignment = Platform::TextAnchor::MiddleLeft;
    MakeImage(panel, "HeartIcon", ui.Rect("heart_icon"), Art::kHeart);
    popup->heartValue = MakeText(panel, "HeartValue", ui.Rect("heart_value"), "", valueFont);
    popup->heartValue->alignment = Platform::TextAnchor::MiddleLeft;
    MakeLastPetWarning(panel, ui, popup);
    PayThroughTheGiftPopup(popup);

    Platform::Button* sell = MakeButton(panel, "ConfirmSellButton", ui.Rect("sell_button"), "pet_sell",
                                        Art::kButtonOrange, static_cast<int>(ui.Number("button_font")));
    sell->onClick.AddListener(popup, &PopupSellPet::ClickSell);
    Platform::Button* close = MakeCloseCross(panel, ui);
    close->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    out.sell = popup;
    out.confirmButton = sell;
    out.sellClose = close;
    return popup;
}

}  // namespace Content
