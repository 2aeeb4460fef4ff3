#pragma once
// The pet farm in the game scene: its data assets from content/pets, the farm world beside the
// puzzle, the Play/Farm tabs, and the farm's links to the result popup, the time-travel gift,
// the save and autoplay.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pets/farm_autoplay.h"
#include "pets/farm_switch.h"
#include "pets/pet_area.h"
#include "pets/total_heart_flag_view.h"
#include "scenes/game_scene.h"
#include "scenes/puzzle_scene.h"
#include "scenes/reminders.h"

namespace Content {

namespace FarmAssetNames {
inline constexpr const char* kPetDataStore = "PetDataStore";
inline constexpr const char* kEggDataStore = "EggDataStore";
inline constexpr const char* kFoodDataStore = "FoodDataStore";
inline constexpr const char* kSellConfig = "SellConfig";
inline constexpr const char* kPetAreaViewInstance = "PetAreaViewInstance";
inline constexpr const char* kParticleFoodInstance = "ParticleFoodInstance";
inline constexpr const char* kOwnedFirstEgg = "OwnedFirstEgg";                  // SavedDataBoolObject
inline constexpr const char* kCompletedTutorialFeed = "CompletedTutorialFeed";  // SavedDataBoolObject
// The farm's first egg lets the reminder question be asked; the flag is the reminders' own.
inline constexpr const char* kFlagCanRequestNotification = ReminderAssetNames::kFlagCanRequestNotification;
}  // namespace FarmAssetNames

// The farm's data assets, reached by type (Farm().eggs) instead of looked up by name. They keep
// their names (FarmAssetNames) for the tools and the benchmarks that reach them so.
struct FarmAssets : Platform::DataAsset {
    Pet::PetDataStore* pets = nullptr;
    Pet::EggDataStore* eggs = nullptr;
    Pet::FoodDataStore* foods = nullptr;
    Pet::SellConfig* sellConfig = nullptr;
    Pet::PetAreaViewInstance* areaInstance = nullptr;
    Pet::ParticleFoodInstance* particleFood = nullptr;
    DataManager::SavedDataBoolObject* ownedFirstEgg = nullptr;
    DataManager::SavedDataBoolObject* completedTutorialFeed = nullptr;
    // The shops' saved flags (shops_scene.h).
    DataManager::SavedDataBoolObject* completedTutorialBuyFood = nullptr;
    DataManager::SavedDataBoolObject* passedTutorialOpenShopBuyEgg = nullptr;
    DataManager::SavedDataBoolObject* passedTutorialBuyEgg = nullptr;
    DataManager::SavedDataBoolObject* passedTutorialLeaderboard = nullptr;
    // Made by the puzzle and by the reminders before the farm's assets, and found once then.
    DataManager::SavedDataIntObject* requireLevelIndex = nullptr;
    DataManager::SavedDataBoolObject* flagCanRequestNotification = nullptr;
};
// The farm's assets of this run; all empty (logged) before CreateFarmAssets.
const FarmAssets& Farm();

// Makes the farm's data assets (called by CreateAssets, after the puzzle's).
void CreateFarmAssets();

struct FarmScene {
    Pet::PetAreaView* area = nullptr;
    Pet::FarmSwitch* farmSwitch = nullptr;
    Platform::GameObject* world = nullptr;
    Pet::TotalHeartFlagView* heartFlag = nullptr;
    Pet::FarmAutoplay* autoplay = nullptr;  // only in an autoplay run
};

// Adds the farm to a built game scene with its puzzle.
FarmScene BuildFarmScene(GameScene& game, PuzzleScene& puzzle);

// The hooks the lead wires to the other parts: the hearts leaderboard (until then the flag says
// it is coming), and the egg-ready reminder (scheduled when the game goes to the background
// with an egg on the spot, cancelled when it comes back).
struct FarmHooks {
    std::function<void()> showHeartsLeaderboard;
    std::function<void(Platform::DateTime)> scheduleEggReminder;
    std::function<void()> cancelEggReminder;
};
FarmHooks& Hooks();

// Takes --farm-stop N out of args (autoplay stops on the farm once it shows N pets: pictures).
bool TakeFarmOptions(std::vector<std::string>& args, std::string& error);
std::string FarmUsage();

}  // namespace Content
