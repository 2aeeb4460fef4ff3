// The farm's album: every species as a card, dark until one is owned, in a scrolled grid under the
// detail panel of the card picked (name, stars, hearts per minute, its egg, how many are owned and
// the sell button). Its button sits on the farm's interface, across from the hearts flag.
#include "pets/pet_area.h"
#include "rewards/popup_gift.h"
#include "scenes/game_content.h"
#include "scenes/pet_collection_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/play_sound_button.h"
#include "shell/scale_when_press.h"
#include "shell/sound_manager.h"
#include "shell/text_format_view.h"
#include "shell/text_localize.h"
#include "shell/text_localize_dynamic.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("popup_pet",
                       {"avatar",      "avatar_back",      "card",         "card_avatar", "card_highlight",
                        "card_step_x", "card_step_y",      "close_button", "close_font",  "egg",
                        "egg_font",    "egg_label",        "egg_row",      "farm_button", "farm_button_icon",
                        "grid",        "grid_columns",     "header",       "hearts_font", "hearts_icon",
                        "hearts_row",  "hearts_text",      "info",         "name",        "name_font",
                        "not_owned",   "not_owned_font",   "owned_area",   "owned_label", "owned_label_font",
                        "owned_value", "owned_value_font", "panel",        "sell_button", "sell_font",
                        "star",        "star_step",        "stars",        "title",       "title_font"});

using Ui::PopupPet::InfoView;
using Ui::PopupPet::ItemView;
using Ui::PopupPet::PetStarView;
using Ui::PopupPet::PopupPet;

// What a species not owned yet looks like: its outline only.
constexpr Platform::Color kSilhouette{0.16f, 0.12f, 0.2f, 0.9f};

// Hands back the text it was given, so it can be wrapped round MakeText or MakeLabel in a single
// assignment. The pointer is used unchecked and must not be null.
Platform::Text* SetLeft(Platform::Text* text) {
    text->alignment = Platform::TextAnchor::MiddleLeft;
    return text;
}

// The picture of the species picked, lit when owned, its outline when not.
void MakeInfoAvatar(Platform::GameObject* g, const UiSpec& ui, InfoView* info) {
    // The glow is the parent of both pictures, so the "avatar" rect in the layout is measured
    // inside the glow and moving "avatar_back" carries the pictures along.
    Platform::Image* back = MakeImage(g, "AvatarBack", ui.Rect("avatar_back"), Art::kGlow);
    back->color = {1, 0.93f, 0.7f, 0.9f};
    back->raycastTarget = false;
    info->avatarUnlockedView = MakeImage(back->gameObject(), "AvatarUnlocked", ui.Rect("avatar"), "emoji:🐥");
    // Same parent, rect and picture as the lit one, so the outline falls exactly where the lit
    // picture would be. Anything changed in the placing of one has to be changed in the other.
    info->avatarLockedView = MakeImage(back->gameObject(), "AvatarLocked", ui.Rect("avatar"), "emoji:🐥");
    // The outline is the ordinary picture under a dark tint, so no second drawing is needed for a
    // species.
    info->avatarLockedView->color = kSilhouette;
}

// The view component sits on the group and the stars are its children, named Star1 to Star4. It is
// added before they exist, so it can't be relied on to find them until this method returns.
PetStarView* MakeStars(Platform::GameObject* g, const UiSpec& ui) {
    Platform::GameObject* stars = MakeGroup(g, "Stars", ui.Rect("stars"));
    auto* starView = stars->AddComponent<PetStarView>();
    const float step = ui.Number("star_step");
    for (int i = 0; i < 4; ++i) {
        // The rect is read afresh in each round, so the offset counts from the layout's own
        // position and doesn't add up. With a star at x 10 and a step of 40 the four stand at 10,
        // 50, 90 and 130.
        RectSpec rect = ui.Rect("star");
        rect.pos.x += step * static_cast<float>(i);
        MakeImage(stars, "Star" + std::to_string(i + 1), rect, Art::kStar)->raycastTarget = false;
    }
    return starView;
}

// The text object carries two components that work together: the localizer delivers the wording of
// the current language and the format view keeps it as its format. The text starts empty, and the
// number is filled in later through the returned view.
Ui::TextFormatView* MakeHeartsPerMinute(Platform::GameObject* g, const UiSpec& ui) {
    Platform::GameObject* hearts = MakeGroup(g, "HeartsRow", ui.Rect("hearts_row"));
    MakeImage(hearts, "HeartIcon", ui.Rect("hearts_icon"), Art::kHeart)->raycastTarget = false;
    Platform::Text* heartText = SetLeft(MakeText(hearts, "HeartsPerMinute", ui.Rect("hearts_text"), "",
                                                 static_cast<int>(ui.Number("hearts_font"))));
    auto* format = heartText->gameObject()->AddComponent<Ui::TextFormatView>();
    format->textView = heartText;
    // The format follows the language chosen in the settings, so it is read at every fill.
    auto* localized = heartText->gameObject()->AddComponent<Localization::TextLocalizeDynamic>();
    localized->data = Localization::FindText("pet_hearts_per_minute");
    // The listener replaces only the format and leaves the text on screen alone; the new wording
    // shows once the view is filled again.
    localized->action.AddListener(format,
                                  std::function<void(Ui::TextFormatView&, std::string)>(
                                      [](Ui::TextFormatView& f, std::string s) { f.format = std::move(s); }));
    // The first format is set by hand, so the view has one even before the localizer has called
    // its listener. When the text isn't found, the view keeps the format it was created with.
    if (const Localization::TextLocalizeData* t = Localization::FindText("pet_hearts_per_minute"))
        format->format = t->Text();
    return format;
}

// Besides the row itself, this gives the info view the egg store and the popup event. An info view
// built without this call would lack both, not just the egg's picture.
void MakeEggRow(Platform::GameObject* g, const UiSpec& ui, InfoView* info) {
    Platform::GameObject* egg = MakeGroup(g, "EggRow", ui.Rect("egg_row"));
    SetLeft(MakeLabel(egg, "EggLabel", ui.Rect("egg_label"), "pet_hatches_from",
                      static_cast<int>(ui.Number("egg_font"))));
    info->eggView = MakeImage(egg, "Egg", ui.Rect("egg"), "emoji:🥚");
    info->eggView->raycastTarget = false;
    // The picture made above is only a first filling; the egg store is what the info view is given
    // to look up the eggs.
    info->eggDataStore = Farm().eggs;
    info->popupEvent = Shared().popupEvent;
}

// How many are owned and the sell button, or the words for a species not owned yet.
void MakeOwnedArea(Platform::GameObject* g, const UiSpec& ui, InfoView* info, PetCollectionScene& out) {
    // The label, the count and the sell button are all children of this one group, so switching
    // the group off hides the three together.
    Platform::GameObject* owned = MakeGroup(g, "OwnedArea", ui.Rect("owned_area"));
    SetLeft(MakeLabel(owned, "OwnedLabel", ui.Rect("owned_label"), "pet_owned",
                      static_cast<int>(ui.Number("owned_label_font"))));
    info->ownedValueView = SetLeft(MakeText(owned, "OwnedValue", ui.Rect("owned_value"), "0",
                                            static_cast<int>(ui.Number("owned_value_font"))));
    Platform::Button* sell = MakeButton(owned, "SellButton", ui.Rect("sell_button"), "pet_sell",
                                        Art::kButtonOrange, static_cast<int>(ui.Number("sell_font")));
    // The press goes to the info view and not to the popup, since the view is the part that deals
    // with the picked species.
    sell->onClick.AddListener(info, &InfoView::PressSell);
    info->ownedArea = owned;
    // The sell button is handed out twice: as an object to the info view, and as a button in the
    // scene record, where the bot's sale picks it up.
    info->sellButtonView = sell->gameObject();
    out.sellButton = sell;

    // Made beside the owned group and not inside it, so these words can show while the group is
    // switched off.
    Platform::Text* notOwned = MakeLabel(g, "NotOwned", ui.Rect("not_owned"), "pet_not_owned",
                                         static_cast<int>(ui.Number("not_owned_font")));
    notOwned->color = {0.45f, 0.36f, 0.28f, 1};
    info->notOwnedView = notOwned->gameObject();
}

// Builds the box first and hangs everything else on it, each helper filling its own fields of the
// info view. The scene record is only passed on to MakeOwnedArea, which stores the sell button in
// it, so that field is empty until this has run.
InfoView* MakeInfoView(Platform::GameObject* panel, const UiSpec& ui, PetCollectionScene& out) {
    Platform::Image* box = MakeImage(panel, "Info", ui.Rect("info"), Art::kWhite, true);
    box->color = {1, 1, 1, 0.45f};
    // The box is mere background and must not catch presses; the sell button inside keeps its own.
    box->raycastTarget = false;
    Platform::GameObject* g = box->gameObject();
    auto* info = g->AddComponent<InfoView>();
    MakeInfoAvatar(g, ui, info);
    info->nameView =
        SetLeft(MakeText(g, "Name", ui.Rect("name"), "", static_cast<int>(ui.Number("name_font"))));
    // A long name stays on one line and doesn't break into a second one over the rows beneath it.
    info->nameView->wrap = false;
    info->petStarView = MakeStars(g, ui);
    info->heartView = MakeHeartsPerMinute(g, ui);
    MakeEggRow(g, ui, info);
    MakeOwnedArea(g, ui, info, out);
    return info;
}

// Builds one complete card with its click and sound wired, then switches it off. The popup
// receives it as its itemView, together with the column count and the cell step, to make the grid
// from.
ItemView* MakeCardTemplate(Platform::GameObject* content, const UiSpec& ui) {
    Platform::GameObject* g = MakeGroup(content, "Card", ui.Rect("card"));
    auto* card = g->AddComponent<ItemView>();
    // The frame is a sibling of the face and not its parent, so it can be switched on and off for
    // the picked card without hiding the face and the pictures.
    Platform::Image* frame = MakeImage(g, "HighLight", ui.Rect("card_highlight"), Art::kButtonOrange, true);
    frame->raycastTarget = false;
    card->highLightView = frame->gameObject();
    Platform::Image* face = MakeImage(g, "Face", Fill(), Art::kPanel, true);
    // The face has to fill the whole card, so it may stretch away from the proportions of its
    // picture.
    face->preserveAspect = false;
    auto* button = g->AddComponent<Platform::Button>();
    g->AddComponent<Ui::ScaleWhenPress>();
    auto* click = g->AddComponent<SoundManager::PlaySoundButton>();
    // Without a sound manager no listener is added and the card is simply silent. The pointer is
    // captured as it is, so the manager must outlive the card.
    if (auto* sounds = Shared().soundManagerEvent)
        click->eventPlaySound.AddListener(
            [sounds] { sounds->PlayEffect(Platform::AudioClip::Named(Art::kSoundButton)); });
    // The card itself takes the click, so the handler knows which card was pressed without any
    // index being passed.
    button->onClick.AddListener(card, &ItemView::OnClick);
    card->button = button;
    card->avatarUnlocked = MakeImage(face->gameObject(), "AvatarUnlocked", ui.Rect("card_avatar"), "emoji:🐥");
    card->avatarLocked = MakeImage(face->gameObject(), "AvatarLocked", ui.Rect("card_avatar"), "emoji:🐥");
    card->avatarLocked->color = kSilhouette;
    // The pictures are kept out of touch handling, as the frame is, which leaves the face as the
    // one image of the card that can catch a press.
    card->avatarUnlocked->raycastTarget = card->avatarLocked->raycastTarget = false;
    // Switched off last, when all parts are in place, so the pattern card itself never shows among
    // the others.
    g->SetActive(false);
    return card;
}

// The grid of cards scrolls up and down inside its window when there are more rows than fit.
void BuildCardGrid(Platform::GameObject* panel, const UiSpec& ui, PopupPet* popup) {
    Platform::GameObject* grid = MakeGroup(panel, "Grid", ui.Rect("grid"));
    // The window's own image is fully clear and adds nothing to the look; the cards outside the
    // window are kept from view by the mask next to it.
    grid->AddComponent<Platform::Image>()->color = Platform::Color::Clear();
    grid->AddComponent<Platform::Mask>();
    Platform::GameObject* content = grid->CreateChild("Content");
    auto* contentRect = content->AddComponent<Platform::RectTransform>();
    // The content is tied to the window's top edge over its full width, with the pivot at the top
    // too, so added height extends downwards and the first row stays put. A height of 900 in a
    // window of 600 leaves 300 to scroll.
    contentRect->anchorMin = {0, 1};
    contentRect->anchorMax = {1, 1};
    contentRect->pivot = {0.5f, 1};
    // Zero means exactly the window's width across, because the anchors are stretched, but no
    // height at all, because both vertical anchors are at the top. The height has to be set once
    // the number of rows is known.
    contentRect->sizeDelta = {0, 0};
    auto* scroll = grid->AddComponent<Platform::ScrollRect>();
    scroll->content = contentRect;
    scroll->horizontal = false;
    scroll->vertical = true;
    auto* clamp = grid->AddComponent<Ui::PopupPet::ScrollClamp>();
    // The clamp works on the same content rect as the scroll above and measures it against the
    // window. If either were given another rect, the two would disagree about where the grid ends.
    clamp->content = contentRect;
    clamp->viewport = grid->GetComponent<Platform::RectTransform>();
    popup->itemView = MakeCardTemplate(content, ui);
    // The layout gives a plain number and the cast drops any fraction, so 3.9 would become 3
    // columns.
    popup->columns = static_cast<int>(ui.Number("grid_columns"));
    popup->cellStep = {ui.Number("card_step_x"), ui.Number("card_step_y")};
}

// Puts the album together and records its parts in the scene record. The component is created
// first because the info view and the grid are stored in its fields.
PopupPet* BuildPopupPet(Platform::GameObject* popupRoot, const UiSpec& ui, PetCollectionScene& out) {
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupPet", Fill());
    auto* popup = root->AddComponent<PopupPet>();
    MakeDim(root);
    Platform::GameObject* panel = MakeTitledPanel(root, ui, "pet_collection_title", 48);
    popup->petDataStore = Farm().pets;
    popup->infoView = MakeInfoView(panel, ui, out);
    BuildCardGrid(panel, ui, popup);
    Platform::Button* close = MakeCloseCross(panel, ui);
    // Close belongs to the base class, so the popup is cast to it and the target and the method
    // name the same type.
    close->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    out.collection = popup;
    out.collectionClose = close;
    return popup;
}

// The album's button on the farm.
Platform::Button* BuildAlbumButton(Platform::GameObject* farmCanvas, const UiSpec& ui, PopupPet* popup) {
    Platform::Button* open =
        MakeButton(farmCanvas, "PetCollectionButton", ui.Rect("farm_button"), "", Art::kButtonRound);
    MakeImage(open->gameObject(), "Icon", ui.Rect("farm_button_icon"), "emoji:🐾")->raycastTarget = false;
    // The button holds a checked reference and not the bare pointer, so a press after the album is
    // gone does nothing.
    Platform::Ref<PopupPet> album(popup);
    open->onClick.AddListener([album] {
        if (album) album->Open();
    });
    return open;
}

// Leaving the farm (its tab, the back key) puts its popups away; a sale not confirmed pays nothing.
void CloseWhenTheFarmHides(Pet::FarmSwitch* farmSwitch, const PetCollectionScene& out) {
    // Without a farm switch there is no signal to listen to, and the popups then close only by
    // their own buttons.
    if (!farmSwitch) return;
    // The references are copied out of the scene record here, so both popups must be in it before
    // this is called; one stored later would not be closed.
    Platform::Ref<PopupPet> album(out.collection);
    Platform::Ref<Ui::PopupSellPet::PopupSellPet> sellRef(out.sell);
    farmSwitch->onSwitched.AddListener(std::function<void(bool)>([album, sellRef](bool farmShows) {
        if (farmShows) return;
        // The sell question goes first, then the album it was asked from. Each is closed only
        // while showing, so a switch with neither open has no effect.
        if (sellRef && sellRef->Showing()) sellRef->Close();
        if (album && album->Showing()) album->Close();
    }));
}

// The buttons a bot's sale presses, and the gift popup that shows what the sale paid.
void GiveTheSaleErrand(Ui::PopupPet::PetSaleErrand& sale, const PetCollectionScene& out,
                       PuzzleScene& puzzle) {
    // These are plain copies of the pointers, so the record has to be complete by now. A button
    // stored in it afterwards would not reach the bot.
    sale.openButton = out.openButton;
    sale.collection = out.collection;
    sale.collectionClose = out.collectionClose;
    sale.sellButton = out.sellButton;
    sale.sellPopup = out.sell;
    sale.confirmButton = out.confirmButton;
    sale.sellClose = out.sellClose;
    // When the puzzle has no gift popup, both gift fields are left as they were.
    if (Ui::PopupGift* gift = puzzle.gift) {
        sale.giftPopup = gift;
        // The gift popups are built with the puzzle's, which hands out the popup but not its button.
        if (Platform::GameObject* claim = gift->gameObject()->Find("Panel/ClaimButton"))
            sale.giftClaim = claim->GetComponent<Platform::Button>();
    }
}

}  // namespace

// The order of the steps matters: the album button needs the album, and the closing rule and the
// bot's errand copy both popups and their buttons out of the record. The two popups are therefore
// built first.
PetCollectionScene BuildPetCollection(GameScene& game, PuzzleScene& puzzle, FarmScene& farm,
                                      Platform::GameObject* farmCanvas) {
    PetCollectionScene out;
    const UiSpec ui = UiSpec::Load("popup_pet");
    // The returned popup can be ignored, since the builder has also stored it as out.collection,
    // which the next steps read.
    BuildPopupPet(game.popupRoot, ui, out);
    BuildPopupSellPet(game.popupRoot, out);
    out.openButton = BuildAlbumButton(farmCanvas, ui, out.collection);
    CloseWhenTheFarmHides(farm.farmSwitch, out);
    if (farm.autoplay) GiveTheSaleErrand(farm.autoplay->sale, out, puzzle);
    return out;
}

// Takes its option out of the arguments, every copy of it, and leaves the others in their order.
// The answer is true whether or not the option was there, because it has no value that could be
// refused.
bool TakePetCollectionOptions(std::vector<std::string>& args, std::string&) {
    std::erase_if(args, [](const std::string& a) {
        if (a != "--pet-collection") return false;
        // The test also sets the flag as it marks the argument for removal, so the list is walked
        // only once.
        Ui::PopupPet::PetSaleErrand::pictureOnCollection = true;
        return true;
    });
    return true;
}

std::string PetCollectionUsage() {
    return "  --pet-collection   with --farm-stop: the run ends on the pet collection instead\n";
}

}  // namespace Content
