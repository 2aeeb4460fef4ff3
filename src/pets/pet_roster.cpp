/*
 * Chooses the pet records that should be on the farm and compares them with the views already
 * there. Wanted gathers the records and Reconcile turns them into a plan; neither changes a list
 * or a view, so acting on the plan is left to the caller. Records are matched by address, not by
 * content.
 */
#include "pets/pet_roster.h"

#include <unordered_set>

namespace Pet {

std::vector<PetRoster::Entry> PetRoster::Wanted(const PetDataStore* store, int cap) {
    std::vector<PetUpgradeData*> species;
    std::vector<DataManager::PetAliveListPtr> lists;
    if (store)
        for (PetUpgradeData* s : store->Species()) {
            species.push_back(s);
            lists.push_back(s->LiveList());
        }
    std::vector<Entry> wanted;
    const std::size_t most = cap > 0 ? static_cast<std::size_t>(cap) : 0;
    // Each round takes one pet per species, newest first. With cap 4 and lists of 3, 1 and 2 pets,
    // the first round takes three and the second takes one more from the first list.
    for (std::int32_t depth = 0; wanted.size() < most; ++depth) {
        bool any = false;
        for (std::size_t i = 0; i < lists.size() && wanted.size() < most; ++i) {
            const std::int32_t count = lists[i]->Count();
            if (depth >= count) continue;
            any = true;
            if (const auto& record = lists[i]->At(count - 1 - depth)) wanted.push_back({species[i], record});
        }
        if (!any) break;
    }
    return wanted;
}

PetRoster::Plan PetRoster::Reconcile(const std::vector<IPetView*>& shown, const std::vector<Entry>& wanted) {
    Plan plan;
    std::unordered_set<const PetAliveData*> wantedRecords;
    for (const Entry& e : wanted) wantedRecords.insert(e.record.get());
    std::unordered_set<const PetAliveData*> kept;
    for (IPetView* view : shown) {
        const PetAliveData* record = view->AliveData().get();
        // The insert fails for a second view of the same record, so that duplicate leaves too.
        if (wantedRecords.count(record) && kept.insert(record).second) continue;
        plan.leaving.push_back(view);
    }
    for (const Entry& e : wanted)
        if (!kept.count(e.record.get())) plan.coming.push_back(e);
    return plan;
}

}  // namespace Pet
