#pragma once
// The farm's catalogues and what the player owns of them: the species with their owned pets,
// the eggs with their incubation, the foods with their counts, and the registries through which
// pets made from templates reach the one farm and the one food-particle view in the scene.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "persistence/data_storage.h"
#include "persistence/money.h"
#include "persistence/store_value.h"
#include "pets/i_pets.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "shell/text_localize.h"

namespace Pet {

// A star as text is the member's name ("Common", ...).
const char* PetStarName(PetStar star);
std::optional<PetStar> PetStarFromName(const std::string& name);

// One row of a sell table. Row order matters, because the first row also serves stars that have no
// row of their own.
struct PetStartToDouble {
    PetStar target = PetStar::Common;
    double value = 0;
};

// Gold and heart prices by star, in two separate tables, so a star may be listed in one and fall
// back to the first row in the other.
class SellConfig : public Platform::DataAsset {
  public:
    std::vector<PetStartToDouble> goldDict;
    std::vector<PetStartToDouble> heartDict;
    DataManager::Money GetGoldSell(PetStar petStar) const { return Lookup(goldDict, petStar); }
    DataManager::Money GetHeartSell(PetStar petStar) const { return Lookup(heartDict, petStar); }

  private:
    static double Lookup(const std::vector<PetStartToDouble>& table, PetStar star);
};

class PetUpgradeData : public Platform::DataAsset, public IPetUpgradeData {
  public:
    // Handed to the record of each bought pet. It is half the default maxAliveTime of 60, so a
    // species with a shorter maximum needs a look at this value too.
    static constexpr float kNewPetAwakeTime = 30;

    Platform::InterfaceObject<DataManager::IDataStorage> dataStore;
    Platform::InterfaceObject<IPetView> pet;
    Platform::Ref<Localization::TextLocalizeData> nameView;
    Platform::Sprite avatar;
    Platform::Sprite bigAvatar;
    float petGoldGenerateSpeed = 0.5f;
    double goldValueToDrop = 30;
    PetStar star = PetStar::Common;
    float maxAliveTime = 60;
    // May be left empty: both sell bonuses are then 0.
    Platform::Ref<SellConfig> sellConfig;
    // Raised for a purchase only, before the list changes. Code that needs the new list belongs on
    // OnAliveDataChanged.
    Platform::EventSlot<> onBuyNewPet;
    // Raised after a pet is added or removed through this class. Editing a record in place does
    // not raise it, nor does changing the list from LiveList directly.
    Platform::Event<> OnAliveDataChanged;

    // The asset's name is part of the save key, so renaming a species asset makes it look under
    // another key and its saved pets are no longer found.
    std::string Id() const { return Name(); }
    // Not const, because LiveList may write a new list to the store when it finds an empty
    // reference there.
    int OwnedPetCount() { return static_cast<int>(LiveList()->Count()); }
    // The stored list itself: records changed in place are saved with the store.
    DataManager::PetAliveListPtr LiveList();

    Platform::SubscriptionId SubscribeOnAliveDataChanged(std::function<void()> handler) override {
        return OnAliveDataChanged.Subscribe(std::move(handler));
    }
    void UnsubscribeOnAliveDataChanged(Platform::SubscriptionId id) override {
        OnAliveDataChanged.Unsubscribe(id);
    }
    std::string NameView() const override;
    float PetGoldGenerateSpeed() const override { return petGoldGenerateSpeed; }
    double GoldValueToDrop() const override { return goldValueToDrop; }
    IPetView* PetView() const override { return pet.TryValue(); }
    std::vector<std::shared_ptr<PetAliveData>> ListAliveData() override { return LiveList()->ToVector(); }
    float MaxAliveTime() const override { return maxAliveTime; }
    PetStar Star() const override { return star; }
    Platform::Sprite Avatar() const override { return avatar; }
    Platform::Sprite BigAvatar() const override { return bigAvatar; }
    bool HaveOwned() override { return LiveList()->Count() > 0; }
    // Its own saved flag ("PetSeen" + id), set by a hatch and by a sale: the list of pets is empty
    // again after the last sale, and saves from before the flag count an owned species as seen.
    bool Seen() override;
    void BuyNewPet() override;
    void RemovePet() override;
    DataManager::Money GoldSellBonus() const override;
    DataManager::Money HeartSellBonus() const override;

  private:
    void MarkSeen();
    // Mends awake times no countdown could have left (not a number, endless, longer than feeding
    // gives) as damage of the list's key.
    void CheckAliveTimes(DataManager::IDataStorage& store, const DataManager::PetAliveListPtr& list);
    const DataManager::PetAliveList* _checkedList = nullptr;
};

class PetDataStore : public Platform::DataAsset, public IPetDataStore {
  public:
    std::vector<Platform::Ref<PetUpgradeData>> data;
    std::vector<IPetUpgradeData*> Data() const;
    // The same entries in the same order as Data, but as the concrete type, which OwnedPetCount
    // sums over.
    std::vector<PetUpgradeData*> Species() const;
    // Counts pets, not species: two of one species and one of another give 3.
    int OwnedPetCount() override;
};

class EggData : public Platform::DataAsset, public IEggData {
  public:
    Platform::InterfaceObject<DataManager::IDataStorage> dataStore;
    Platform::InterfaceObject<IEggView> eggView;
    Platform::Ref<Localization::TextLocalizeData> nameData;
    Platform::Sprite avatar;
    std::string description;
    double cost = 100;
    // In seconds, measured from the stored start. Ownership stores only that start, so changing
    // this value also changes the wait of eggs already incubating.
    float totalTimeToOpenEgg = 3600;
    PetStar targetPetStar = PetStar::Common;
    // Raised by Buy once the egg is stored as owned. Calling SetOwned directly marks the egg
    // without raising it.
    Platform::Event<> OnEggBought;

    float TotalTimeToOpenEgg() const { return totalTimeToOpenEgg; }
    Platform::DateTime OwnedTime() const;
    void SetOwnedTime(Platform::DateTime time);
    void SetOwned(bool owned);
    void ShowTimeUnlock() const;
    void EditorSkip1Day() { SkipTime(86400); }

    IEggView* EggView() const override { return eggView.TryValue(); }
    Platform::Sprite Avatar() const override { return avatar; }
    std::string Description() const override { return description; }
    DataManager::Money Cost() const override { return cost; }
    Platform::SubscriptionId SubscribeOnEggBought(std::function<void()> handler) override {
        return OnEggBought.Subscribe(std::move(handler));
    }
    void UnsubscribeOnEggBought(Platform::SubscriptionId id) override { OnEggBought.Unsubscribe(id); }
    void SkipTime(double seconds) override;
    bool Owned() const override;
    bool CanOpen() const override { return SecondRemained() <= 0; }
    // Read as if the start were already mended (see CatchUpWithClock); reading writes nothing.
    double SecondRemained() const override;
    // A start that cannot be right (dated past the incubation and a day, or ahead of a clock that
    // was set back) becomes now in the save, once, with its log line. The farm calls it as it
    // shows the egg; the egg's own changes (a skip, opening) call it first.
    void CatchUpWithClock();
    void Open() override;
    void Buy() override;
    std::string Id() const override { return Name(); }
    PetStar TargetPetStar() const override { return targetPetStar; }
    std::string EggName() const override;

  private:
    DataManager::IDataStorage* Store() const { return dataStore.Value(); }
    // The moment incubation counts from, given the saved one.
    Platform::DateTime StartFor(Platform::DateTime now, Platform::DateTime start) const;
};

class EggDataStore : public Platform::DataAsset, public IEggDataStore {
  public:
    std::vector<Platform::Ref<EggData>> data;
    std::vector<IEggData*> Data() const override;
};

class FoodData : public Platform::DataAsset, public IFoodData {
  public:
    Platform::InterfaceObject<DataManager::IDataStorage> dataStore;
    // Serves as the id, the name shown through the interface and the end of the save key. Two
    // foods with the same text and the same store would share one count.
    std::string foodName;
    Platform::Sprite avatar;
    double cost = 10;
    Platform::Event<> OnChanged;

    std::string Id() const { return foodName; }
    void SetOwned(int count);
    void Buy(int count);

    Platform::Sprite Avatar() const override { return avatar; }
    std::string Name() const override { return foodName; }
    int Owned() const override;
    // The interface's purchase is a single portion; the overload with a count does the work and
    // raises OnChanged once, however many are bought.
    void Buy() override { Buy(1); }
    void Use() override;
    DataManager::Money Cost() const override { return cost; }
    Platform::SubscriptionId SubscribeOnChanged(std::function<void()> handler) override {
        return OnChanged.Subscribe(std::move(handler));
    }
    void UnsubscribeOnChanged(Platform::SubscriptionId id) override { OnChanged.Unsubscribe(id); }
};

class FoodDataStore : public Platform::DataAsset, public IFoodDataStore {
  public:
    std::vector<Platform::Ref<FoodData>> data;
    std::vector<IFoodData*> Data() const override;
};

// Registries of scene objects for data assets and templates. Empty means "not there yet": the
// publisher clears it when it goes away, so nobody calls into a destroyed farm.
class PetAreaViewInstance : public Platform::DataAsset {
  public:
    IPetAreaView* Instance() const { return _instance.Get(); }
    // A later call replaces the earlier farm, so there is one current instance at a time.
    void Setup(Platform::Object* owner, IPetAreaView* instance) {
        _instance = Platform::Ref<IPetAreaView>(owner, instance);
    }
    void Clear(const IPetAreaView* instance) {
        // Only the registered farm can clear the entry. If a new farm registers before the old one
        // goes, the old one's late Clear leaves the new one in place.
        if (_instance.Get() == instance) _instance.Reset();
    }

  private:
    Platform::Ref<IPetAreaView> _instance;
};

// Follows the same rules as PetAreaViewInstance: the last one set is current, readers must expect
// null, and Clear from a view that has been replaced does nothing.
class ParticleFoodInstance : public Platform::DataAsset {
  public:
    IParticleFoodView* Instance() const { return _instance.Get(); }
    void SetInstance(Platform::Object* owner, IParticleFoodView* instance) {
        _instance = Platform::Ref<IParticleFoodView>(owner, instance);
    }
    void Clear(const IParticleFoodView* instance) {
        if (_instance.Get() == instance) _instance.Reset();
    }

  private:
    Platform::Ref<IParticleFoodView> _instance;
};

}  // namespace Pet
