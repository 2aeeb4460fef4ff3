#pragma once
// A small farm built by hand: three species (two common, one rare), two eggs, two foods, one
// store in memory, and a farm area with its generators and pet templates.
#include <memory>
#include <string>

#include "persistence/data_dict.h"
#include "persistence/data_storage.h"
#include "persistence/money.h"
#include "pets/food_particles.h"
#include "pets/meals_view.h"
#include "pets/pet_area.h"
#include "pets/pet_data.h"
#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "support/memory_store.h"
#include "support/test_world.h"

namespace FarmTesting {

using MemoryStorage = TestSupport::MemoryStore;

class FarmTest : public TestSupport::WorldTest {
  protected:
    FarmTest();
    ~FarmTest() override;

    // The area and everything it needs, active; the gate open unless told otherwise.
    Pet::PetAreaView* BuildArea(int levelIndex = 10);
    Pet::PetView* MakePetTemplate(Platform::GameObject* parent);
    Pet::PetView* PetOf(int i) { return dynamic_cast<Pet::PetView*>(area->ListGeneratedPet().at(i)); }
    // Seconds of frames.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }

    MemoryStorage* store = nullptr;
    Pet::PetDataStore* pets = nullptr;
    Pet::EggDataStore* eggs = nullptr;
    Pet::FoodDataStore* foods = nullptr;
    Pet::PetUpgradeData* speciesA = nullptr;  // Common
    Pet::PetUpgradeData* speciesB = nullptr;  // Common
    Pet::PetUpgradeData* speciesC = nullptr;  // Rare
    Pet::EggData* eggCommon = nullptr;
    Pet::EggData* eggRare = nullptr;
    Pet::FoodData* carrot = nullptr;
    Pet::FoodData* apple = nullptr;
    DataManager::MoneyStoreObject* gold = nullptr;
    DataManager::MoneyStoreObject* hearts = nullptr;
    DataManager::SavedDataIntObject* level = nullptr;
    DataManager::SavedDataIntObject* require = nullptr;
    DataManager::SavedDataBoolObject* firstEgg = nullptr;
    DataManager::SavedDataBoolObject* fed = nullptr;
    Pet::PetAreaViewInstance* registry = nullptr;
    Pet::ParticleFoodInstance* particles = nullptr;
    Pet::PetAreaView* area = nullptr;
    Platform::GameObject* farmRoot = nullptr;
    Platform::GameObject* world = nullptr;
};

}  // namespace FarmTesting
