#pragma once
// The level that opens the farm: the one rule the farm itself and the Play/Farm tabs both follow.
#include "persistence/saved_data_object.h"

namespace Pet {

class FarmGate {
  public:
    // Open once the player's level index reaches the one required; a gate without either value
    // stands open.
    static bool Passed(const DataManager::SavedDataIntObject* levelIndex,
                       const DataManager::SavedDataIntObject* requireLevelIndex) {
        return !levelIndex || !requireLevelIndex || levelIndex->Value() >= requireLevelIndex->Value();
    }
};

}  // namespace Pet
