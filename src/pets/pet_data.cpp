#include "pets/pet_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/number_text.h"

namespace Pet {

const char* PetStarName(PetStar star) {
    switch (star) {
        case PetStar::Common:
            return "Common";
        case PetStar::Rare:
            return "Rare";
        case PetStar::Epic:
            return "Epic";
        case PetStar::Legendary:
            return "Legendary";
    }
    // Reached only by a value outside the four members, for example a bad number cast to PetStar.
    return "Common";
}

// Compares against PetStarName, so both directions share one spelling. The match is exact: "Rare"
// gives Rare, "rare" gives nullopt. A new star has to be added to this list as well as to the
// switch.
std::optional<PetStar> PetStarFromName(const std::string& name) {
    for (PetStar s : {PetStar::Common, PetStar::Rare, PetStar::Epic, PetStar::Legendary})
        if (name == PetStarName(s)) return s;
    return std::nullopt;
}

// The first matching row wins. A star with no row takes the value of the first row: with Common 10
// and Rare 25, Epic gives 10. An empty table gives 0.
double SellConfig::Lookup(const std::vector<PetStartToDouble>& table, PetStar star) {
    if (table.empty()) return 0;
    for (const auto& row : table)
        if (row.target == star) return row.value;
    return table.front().value;
}

// ---------------------------------------------------------------- species
DataManager::PetAliveListPtr PetUpgradeData::LiveList() {
    DataManager::IDataStorage* store = dataStore.Value();
    auto fresh = std::make_shared<DataManager::PetAliveList>();
    if (!store) return fresh;
    DataManager::PetAliveListPtr list =
        store->GetData<DataManager::PetAliveListPtr>("PetAliveData" + Id(), fresh);
    if (!list) {
        // A stored empty reference: the species gets a list of its own from now on.
        store->SetData("PetAliveData" + Id(), DataManager::StoreValue(fresh));
        _checkedList = fresh.get();
        return fresh;
    }
    // A list is looked at once, when it first comes from the store; the farm's own writes are sound.
    if (list.get() != _checkedList) {
        _checkedList = list.get();
        CheckAliveTimes(*store, list);
    }
    return list;
}

void PetUpgradeData::CheckAliveTimes(DataManager::IDataStorage& store,
                                     const DataManager::PetAliveListPtr& list) {
    // Feeding sets a pet's awake time to its longest (a new pet gets its first, shorter one); the
    // countdown may run a little below zero, which reads as asleep.
    const float longest = std::max(maxAliveTime, kNewPetAwakeTime);
    std::string problems;
    int damaged = 0;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        const std::shared_ptr<PetAliveData>& alive = list->At(i);
        if (!alive) continue;
        const float t = alive->AwakeTimeRemain;
        if (std::isfinite(t) && t <= longest) continue;
        // A time that cannot be counted down is an asleep pet; one too long is as long as feeding gives.
        const float mended = std::isnan(t) || t < 0 ? 0.0f : longest;
        if (++damaged <= 3)
            problems += fmt::format("{}pet {} has {} s awake, not a finite time of at most {} s",
                                    problems.empty() ? "" : "; ", i, Platform::NumberText::FromFloat(t),
                                    Platform::NumberText::FromFloat(longest));
        alive->AwakeTimeRemain = mended;
    }
    if (damaged == 0) return;
    if (damaged > 3) problems += fmt::format(" and {} more", damaged - 3);
    // The mended list goes back under its key: logged, and the file is kept aside before the next save.
    store.ReplaceDamagedValue("PetAliveData" + Id(), "Value of key \"PetAliveData" + Id() + "\": " + problems,
                              DataManager::StoreValue(list));
}

std::string PetUpgradeData::NameView() const {
    return nameView ? nameView->Text() : Id();
}

bool PetUpgradeData::Seen() {
    if (HaveOwned()) return true;
    DataManager::IDataStorage* store = dataStore.Value();
    return store && store->GetData<bool>("PetSeen" + Id(), false);
}

void PetUpgradeData::MarkSeen() {
    DataManager::IDataStorage* store = dataStore.Value();
    if (store && !store->GetData<bool>("PetSeen" + Id(), false))
        store->SetData("PetSeen" + Id(), DataManager::StoreValue(true));
}

void PetUpgradeData::BuyNewPet() {
    if (!onBuyNewPet.Empty()) onBuyNewPet.Invoke();
    MarkSeen();
    LiveList()->Add(std::make_shared<PetAliveData>(kNewPetAwakeTime));
    OnAliveDataChanged.Invoke();
}

void PetUpgradeData::RemovePet() {
    DataManager::PetAliveListPtr list = LiveList();
    if (list->Empty()) {
        Platform::Log::Error("You need owned this pet before sell it! Wrong");
        return;
    }
    MarkSeen();
    list->RemoveAt(0);
    OnAliveDataChanged.Invoke();
}

DataManager::Money PetUpgradeData::GoldSellBonus() const {
    return sellConfig ? sellConfig->GetGoldSell(star) : DataManager::Money(0.0);
}
DataManager::Money PetUpgradeData::HeartSellBonus() const {
    return sellConfig ? sellConfig->GetHeartSell(star) : DataManager::Money(0.0);
}

std::vector<IPetUpgradeData*> PetDataStore::Data() const {
    std::vector<IPetUpgradeData*> out;
    for (const auto& d : data)
        if (d) out.push_back(d.Get());
    return out;
}

std::vector<PetUpgradeData*> PetDataStore::Species() const {
    std::vector<PetUpgradeData*> out;
    for (const auto& d : data)
        if (d) out.push_back(d.Get());
    return out;
}

int PetDataStore::OwnedPetCount() {
    int n = 0;
    for (PetUpgradeData* d : Species()) n += d->OwnedPetCount();
    return n;
}

// ---------------------------------------------------------------- eggs
Platform::DateTime EggData::OwnedTime() const {
    DataManager::IDataStorage* store = Store();
    // MaxValue stands for "no start known". It puts the start far in the future, so such an egg
    // has a huge time left and CanOpen stays false.
    if (!store) return Platform::DateTime::MaxValue();
    return store->GetData<Platform::DateTime>("OwnedTime" + Id(), Platform::DateTime::MaxValue());
}

void EggData::SetOwnedTime(Platform::DateTime time) {
    if (DataManager::IDataStorage* store = Store())
        store->SetData("OwnedTime" + Id(), DataManager::StoreValue(time));
}

bool EggData::Owned() const {
    DataManager::IDataStorage* store = Store();
    return store && store->GetData<bool>("OwnedEgg" + Id(), false);
}

void EggData::SetOwned(bool owned) {
    // The start is stamped before the flag is stored, so an egg marked owned already has its time.
    // Giving up ownership leaves the old start in place.
    if (owned) SetOwnedTime(Platform::Clock::Now());
    Platform::Log::Info("Owned Egg: {0}", Id());
    if (DataManager::IDataStorage* store = Store())
        store->SetData("OwnedEgg" + Id(), DataManager::StoreValue(owned));
}

Platform::DateTime EggData::StartFor(Platform::DateTime now, Platform::DateTime start) const {
    // An egg is never ready further ahead than its incubation: a start more than a day in the
    // future (a run with the clock years ahead, a crafted save, the "not bought" mark on a bought
    // egg) is damage, and the egg incubates from now. The device clock set back behind the start
    // likewise: counting from a moment in the future would make the egg wait for as long as the
    // clock was moved, perhaps for years; it waits its whole incubation again from now instead.
    if (now < start && Owned()) return now;
    return start;
}

double EggData::SecondRemained() const {
    const Platform::DateTime now = Platform::Clock::Now();
    const Platform::DateTime start = StartFor(now, OwnedTime());
    return static_cast<double>(totalTimeToOpenEgg) - (now - start).TotalSeconds();
}

void EggData::CatchUpWithClock() {
    const Platform::DateTime now = Platform::Clock::Now();
    const Platform::DateTime start = OwnedTime();
    if (StartFor(now, start) == start) return;
    if (start > now + Platform::TimeSpan::FromDays(1)) {
        if (DataManager::IDataStorage* store = Store())
            store->ReplaceDamagedValue("OwnedTime" + Id(),
                                       "Value of key \"OwnedTime" + Id() + "\" is " + start.ToIsoString() +
                                           ", further ahead than the egg's incubation",
                                       DataManager::StoreValue(now));
        return;
    }
    Platform::Log::Warning("The clock went back: egg {0} waits its whole time again", Id());
    SetOwnedTime(now);
}

void EggData::Open() {
    CatchUpWithClock();
    if (SecondRemained() <= 0) SetOwned(false);
}

void EggData::Buy() {
    SetOwned(true);
    OnEggBought.Invoke();
}

void EggData::SkipTime(double seconds) {
    CatchUpWithClock();
    SetOwnedTime(OwnedTime() - Platform::TimeSpan::FromSeconds(seconds));
}

void EggData::ShowTimeUnlock() const {
    const Platform::TimeSpan span = Platform::TimeSpan::FromSeconds(totalTimeToOpenEgg);
    // Total hours are used so that days are not lost: 172800 seconds print as 48:00:00.
    Platform::Log::Info("{0:02}:{1:02}:{2:02}", static_cast<long long>(span.TotalHours()), span.Minutes(),
                        span.Seconds());
}

std::string EggData::EggName() const {
    return nameData ? nameData->Text() : Id();
}

std::vector<IEggData*> EggDataStore::Data() const {
    std::vector<IEggData*> out;
    for (const auto& d : data)
        if (d) out.push_back(d.Get());
    return out;
}

// ---------------------------------------------------------------- food
int FoodData::Owned() const {
    DataManager::IDataStorage* store = dataStore.Value();
    return store
               ? store->GetDataWithin<std::int32_t>("OwnedFood" + foodName, 0, 0, DataManager::kMaxSavedCount)
               : 0;
}

void FoodData::SetOwned(int count) {
    if (DataManager::IDataStorage* store = dataStore.Value())
        store->SetData("OwnedFood" + foodName, DataManager::StoreValue(static_cast<std::int32_t>(count)));
}

void FoodData::Buy(int count) {
    // Adds to the stored count: 3 owned and a purchase of 2 give 5. The event follows the write,
    // so handlers read the new count.
    SetOwned(count + Owned());
    OnChanged.Invoke();
}

void FoodData::Use() {
    SetOwned(Owned() - 1);
    OnChanged.Invoke();
}

std::vector<IFoodData*> FoodDataStore::Data() const {
    std::vector<IFoodData*> out;
    for (const auto& d : data)
        if (d) out.push_back(d.Get());
    return out;
}

}  // namespace Pet
