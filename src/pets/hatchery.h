#pragma once
// The eggs' rules on the farm, with no scene in them: which owned egg takes the free egg spot,
// which species an opened egg hatches, and the free first egg.
#include <string>
#include <vector>

#include "persistence/saved_data_object.h"
#include "pets/i_pets.h"

namespace Pet {

class Hatchery {
  public:
    // Long enough that the first egg is ready at once unless its incubation is longer.
    static constexpr double kFirstEggSkipSeconds = 172800;

    // The first owned egg of the catalogue other than the one already shown (by id); null when
    // none is waiting.
    static IEggData* NextEggToShow(const std::vector<IEggData*>& eggs, const std::string& shownId);
    // Of the species of the egg's star, the one with the fewest pets (the first on a tie), so
    // hatching fills a star evenly in catalogue order. Without a species of its star the least
    // owned of any, with a warning: an opened egg must give a pet. Null only without species.
    static IPetUpgradeData* SpeciesFor(const IEggData& egg, const std::vector<IPetUpgradeData*>& species);
    // Gives the catalogue's first egg, ready, unless it was given before; the egg given or null.
    static IEggData* GiveFirstEgg(DataManager::SavedDataBoolObject* ownedFirstEgg,
                                  const std::vector<IEggData*>& eggs);
};

}  // namespace Pet
