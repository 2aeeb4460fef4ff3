/*
 * Picks the next egg to show, the species an egg hatches and the free first egg from lists the
 * caller passes in; it keeps no state, and list order settles ties.
 */
#include "pets/hatchery.h"

#include "pets/pet_data.h"
#include "platform/log.h"

namespace Pet {

IEggData* Hatchery::NextEggToShow(const std::vector<IEggData*>& eggs, const std::string& shownId) {
    for (IEggData* egg : eggs)
        if (egg && egg->Owned() && egg->Id() != shownId) return egg;
    return nullptr;
}

IPetUpgradeData* Hatchery::SpeciesFor(const IEggData& egg, const std::vector<IPetUpgradeData*>& species) {
    IPetUpgradeData* best = nullptr;
    std::size_t fewest = 0;
    auto consider = [&](bool anyStar) {
        for (IPetUpgradeData* s : species) {
            if (!anyStar && s->Star() != egg.TargetPetStar()) continue;
            const std::size_t owned = s->ListAliveData().size();
            // The strict comparison lets an earlier species win a tie: with 2, 1 and 1 pets the
            // second is taken.
            if (!best || owned < fewest) {
                best = s;
                fewest = owned;
            }
        }
    };
    consider(false);
    if (!best) {
        Platform::Log::Warning("No pet of star {0} for egg {1}", PetStarName(egg.TargetPetStar()), egg.Id());
        consider(true);
    }
    return best;
}

IEggData* Hatchery::GiveFirstEgg(DataManager::SavedDataBoolObject* ownedFirstEgg,
                                 const std::vector<IEggData*>& eggs) {
    if (!ownedFirstEgg || ownedFirstEgg->Value() || eggs.empty()) return nullptr;
    IEggData* first = eggs.front();
    // The flag is set before Buy, so a handler that the purchase sets off already finds the first
    // egg given.
    ownedFirstEgg->SetValue(true);
    first->Buy();
    first->SkipTime(kFirstEggSkipSeconds);
    Platform::Log::Info("Bought First Egg {0}", first->Id());
    return first;
}

}  // namespace Pet
