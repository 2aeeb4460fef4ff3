#pragma once
// The farm's design-time tables (content/pets/farm.json): the species, the eggs, the foods, the
// sell table and the farm's numbers, read through the content reader. Every problem names the
// file and the field; a table with problems still yields what could be read.
#include <string>
#include <vector>

#include "pets/i_pets.h"
#include "shell/content_reader.h"

namespace Pet {

struct SpeciesSpec {
    std::string id;       // the saved key's suffix: never rename
    std::string nameKey;  // text key
    std::string avatar;   // picture name
    PetStar star = PetStar::Common;
    float petGoldGenerateSpeed = 0.5f;
    double goldValueToDrop = 30;
    float maxAliveTime = 60;
    float idleTime = 1.5f;
    float walkSpeed = 0.8f;
    float size = 1.3f;
};

struct EggSpec {
    std::string id;
    std::string nameKey;
    std::string avatar;
    std::string description;
    double cost = 100;
    float totalTimeToOpenEgg = 3600;
    PetStar targetPetStar = PetStar::Common;
};

struct FoodSpec {
    std::string foodName;  // also the saved key's suffix
    std::string avatar;
    double cost = 10;
};

struct SellRow {
    PetStar target = PetStar::Common;
    double value = 0;
};

struct FarmCatalogue {
    int requireLevelIndex = 4;
    float timeLengthToGenerateBonusGold = 60;
    float dropAliveTime = 6;
    float bonusAliveTime = 5;
    // Gold the egg shop pays for a watched advertisement, for a player short of an egg's price.
    int eggShopAdGold = 100;
    std::vector<SpeciesSpec> species;
    std::vector<EggSpec> eggs;
    std::vector<FoodSpec> foods;
    std::vector<SellRow> sellGold;
    std::vector<SellRow> sellHearts;
};

// Reads the farm table; problems (the file and field of each) go into the document.
FarmCatalogue ReadFarmCatalogue(ContentData::Document& doc);
// Reads <contentDir>/pets/farm.json.
FarmCatalogue LoadFarmCatalogue(const std::string& contentDir, std::vector<std::string>& problems);

}  // namespace Pet
