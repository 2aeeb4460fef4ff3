// The pet of the day: once a calendar day, when the farm comes into view with a pet on it, a card
// with one of the player's kinds of pet. Everything the popup needs is in this file, its layout
// (content/ui/popup_pet_of_the_day.json) and its texts (content/texts/pets.json).
#include <algorithm>

#include "pets/pet_of_the_day.h"
#include "scenes/farm_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/scene_popups.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"

namespace Content {

namespace {

// For the start-up check, as in the other popups. A key newly read by this popup has to be listed
// here too, or the check doesn't cover it.
const LayoutKeys kKeys("popup_pet_of_the_day", {"panel", "header", "title", "title_font", "avatar_back",
                                                "avatar", "name", "name_font", "stars", "star", "star_step",
                                                "message", "message_font", "ok_button", "button_font"});

// Lays the stars out in one row under a group that carries the star view. With a star at x 0 and a
// step of 50 they stand at 0, 50, 100 and 150.
Ui::PopupPet::PetStarView* MakeStars(Platform::GameObject* panel, const UiSpec& ui) {
    Platform::GameObject* stars = MakeGroup(panel, "Stars", ui.Rect("stars"));
    auto* view = stars->AddComponent<Ui::PopupPet::PetStarView>();
    const float step = ui.Number("star_step");
    for (int i = 0; i < 4; ++i) {
        RectSpec rect = ui.Rect("star");
        rect.pos.x += step * static_cast<float>(i);
        MakeImage(stars, "Star" + std::to_string(i + 1), rect, Art::kStar)->raycastTarget = false;
    }
    return view;
}

// The card of the day's pet under the popup manager.
void BuildPopupPetOfTheDay(GameScene& game, const FarmScene& farm) {
    // Builds the card once, with an empty name and a stand-by picture; the day's pet is filled in
    // by the popup from the two stores it is given below.
    const UiSpec ui = UiSpec::Load("popup_pet_of_the_day");
    Platform::GameObject* root = MakeGroup(game.popupRoot, "PopupPetOfTheDay", Fill());
    auto* popup = root->AddComponent<Pet::PetOfTheDay>();
    popup->petDataStore = Farm().pets;
    popup->dataStore = Shared().gameData;
    MakeDim(root);
    Platform::GameObject* panel = MakeTitledPanel(root, ui, "pet_of_the_day_title", 44);

    Platform::Image* back = MakeImage(panel, "AvatarBack", ui.Rect("avatar_back"), Art::kGlow);
    back->color = {1, 0.93f, 0.7f, 0.9f};
    back->raycastTarget = false;
    popup->avatarView = MakeImage(back->gameObject(), "Avatar", ui.Rect("avatar"), "emoji:🐥");
    popup->nameView = MakeText(panel, "Name", ui.Rect("name"), "", static_cast<int>(ui.Number("name_font")));
    popup->petStarView = MakeStars(panel, ui);
    // The popup gets the very step the stars were placed with, so the spacing has one source in
    // the layout.
    popup->starStep = ui.Number("star_step");
    MakeLabel(panel, "Message", ui.Rect("message"), "pet_of_the_day_message",
              static_cast<int>(ui.Number("message_font")));

    Platform::Button* ok = MakeButton(panel, "OkButton", ui.Rect("ok_button"), "pet_of_the_day_ok",
                                      Art::kButtonGreen, static_cast<int>(ui.Number("button_font")));
    ok->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    popup->okButton = ok;
    // The back key takes the same way out as the OK button, so both close the card alike.
    popup->backButton = ok;

    // This is what brings the card up with the farm: the popup hears of every switch and decides
    // for itself. Either the switch or the autoplay may be missing, and that link is then left
    // out.
    if (farm.farmSwitch) farm.farmSwitch->onSwitched.AddListener(popup, &Pet::PetOfTheDay::OnFarmSwitched);
    if (farm.autoplay) farm.autoplay->petOfTheDay = popup;
}

// Arguments without the option are left untouched. When it is there it is removed, so that whoever
// reads the list next doesn't meet it, and the flag is set for the autoplay.
void TakePetOfTheDayOptions(std::vector<std::string>& args) {
    const auto it = std::find(args.begin(), args.end(), "--pet-of-the-day");
    if (it == args.end()) return;
    args.erase(it);
    Pet::FarmAutoplay::pictureOfTheDay = true;
}

std::string PetOfTheDayUsage() {
    return "  --pet-of-the-day   with --autoplay: the run ends on the pet of the day's card (pictures)\n";
}

// The three functions are private to this file, and this object is how the rest of the program
// reaches them. It is created during static initialisation, when the shared stores may not be
// ready, so it hands over the functions and doesn't call the builder here.
const FarmPopup kPopup("PopupPetOfTheDay", BuildPopupPetOfTheDay, TakePetOfTheDayOptions, PetOfTheDayUsage);

}  // namespace

}  // namespace Content
