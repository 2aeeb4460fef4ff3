#pragma once
// The farm's album of species and the question before a pet is sold: their popups, the album's
// button on the farm, and their part in an autoplay run.
#include <string>
#include <vector>

#include "pets/pet_collection.h"
#include "scenes/farm_scene.h"
#include "scenes/game_scene.h"
#include "scenes/puzzle_scene.h"

namespace Content {

struct PetCollectionScene {
    Ui::PopupPet::PopupPet* collection = nullptr;
    Ui::PopupSellPet::PopupSellPet* sell = nullptr;
    Platform::Button* openButton = nullptr;
    Platform::Button* sellButton = nullptr;     // the detail panel's
    Platform::Button* confirmButton = nullptr;  // the sell popup's
    Platform::Button* sellClose = nullptr;      // the sell popup's
    Platform::Button* collectionClose = nullptr;
};

// The sell popup under the popup manager (popup_sell_pet.cpp).
Ui::PopupSellPet::PopupSellPet* BuildPopupSellPet(Platform::GameObject* popupRoot, PetCollectionScene& out);
// Both popups, and the album's button on the farm's interface.
PetCollectionScene BuildPetCollection(GameScene& game, PuzzleScene& puzzle, FarmScene& farm,
                                      Platform::GameObject* farmCanvas);

// Takes --pet-collection out of args (the farm's picture run ends on the album).
bool TakePetCollectionOptions(std::vector<std::string>& args, std::string& error);
std::string PetCollectionUsage();

}  // namespace Content
