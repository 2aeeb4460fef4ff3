#pragma once
// Which of the owned pets walk the farm. The farm walks at most a set number of them: the newest
// of each species in turn, so a pet just hatched always shows and no species crowds out the
// others. The rest stay in the collection and the save; a frame costs the same with a hundred
// thousand of them.
#include <memory>
#include <vector>

#include "pets/i_pets.h"
#include "pets/pet_data.h"

namespace Pet {

class PetRoster {
  public:
    static constexpr int kMaxShown = 40;
    // The most pets the farm walks at once; owned pets beyond it live in the collection only.
    int maxShown = kMaxShown;
    // How far the pets' line spreads up and down (0: one line at the pet store's height); lower
    // pets stand nearer.
    float lineSpread = 0;

    struct Entry {
        IPetUpgradeData* species = nullptr;
        std::shared_ptr<PetAliveData> record;
    };
    struct Plan {
        std::vector<IPetView*> leaving;  // on screen, but their record is not to be shown (or twice)
        std::vector<Entry> coming;       // to be shown, with no view yet
    };

    // The pets to show, read in place from the end of each species' list: a change costs the
    // pets on show, not all owned.
    static std::vector<Entry> Wanted(const PetDataStore* store, int cap);
    // What changes between the views on screen and the pets wanted.
    static Plan Reconcile(const std::vector<IPetView*>& shown, const std::vector<Entry>& wanted);
};

}  // namespace Pet
