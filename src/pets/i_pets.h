#pragma once
// What the farm's pieces, and the other parts of the game, know of each other: the species, the
// eggs, the foods, a pet on screen and the farm itself. Header-only, so the rewards (the
// time-travel gift) and the content can hold a farm without linking it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "persistence/money.h"
#include "persistence/store_records.h"
#include "platform/datetime.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace Pet {

// Rarity of a species and the target rarity of an egg.
enum class PetStar : int { Common = 0, Rare = 1, Epic = 2, Legendary = 3 };

class IPetView;
class IFoodData;

class IPetUpgradeData {
  public:
    virtual ~IPetUpgradeData() = default;
    virtual Platform::SubscriptionId SubscribeOnAliveDataChanged(std::function<void()> handler) = 0;
    virtual void UnsubscribeOnAliveDataChanged(Platform::SubscriptionId id) = 0;
    virtual std::string NameView() const = 0;
    virtual float PetGoldGenerateSpeed() const = 0;
    virtual double GoldValueToDrop() const = 0;
    virtual IPetView* PetView() const = 0;
    virtual std::vector<std::shared_ptr<PetAliveData>> ListAliveData() = 0;
    virtual float MaxAliveTime() const = 0;
    virtual PetStar Star() const = 0;
    virtual Platform::Sprite Avatar() const = 0;
    virtual Platform::Sprite BigAvatar() const = 0;
    virtual bool HaveOwned() = 0;
    // Ever owned, also after the last one was sold: the album keeps its card in colour.
    virtual bool Seen() = 0;
    virtual void BuyNewPet() = 0;
    virtual void RemovePet() = 0;
    virtual DataManager::Money GoldSellBonus() const = 0;
    virtual DataManager::Money HeartSellBonus() const = 0;
};

class IPetDataStore {
  public:
    virtual ~IPetDataStore() = default;
    virtual int OwnedPetCount() = 0;
};

class IEggView;

class IEggData {
  public:
    virtual ~IEggData() = default;
    virtual IEggView* EggView() const = 0;
    virtual Platform::Sprite Avatar() const = 0;
    virtual std::string Description() const = 0;
    virtual DataManager::Money Cost() const = 0;
    virtual Platform::SubscriptionId SubscribeOnEggBought(std::function<void()> handler) = 0;
    virtual void UnsubscribeOnEggBought(Platform::SubscriptionId id) = 0;
    virtual void SkipTime(double seconds) = 0;
    virtual bool Owned() const = 0;
    virtual bool CanOpen() const = 0;
    virtual double SecondRemained() const = 0;
    virtual void Open() = 0;
    virtual void Buy() = 0;
    virtual std::string Id() const = 0;
    virtual PetStar TargetPetStar() const = 0;
    virtual std::string EggName() const = 0;
};

class IEggDataStore {
  public:
    virtual ~IEggDataStore() = default;
    virtual std::vector<IEggData*> Data() const = 0;
};

class IEggView {
  public:
    virtual ~IEggView() = default;
    virtual Platform::Component* Component() = 0;
    virtual void Init(IEggData* data) = 0;
    virtual IEggData* TargetData() const = 0;
    virtual Platform::Event<>& OnEggOpened() = 0;
};

class IFoodData {
  public:
    virtual ~IFoodData() = default;
    virtual Platform::Sprite Avatar() const = 0;
    virtual std::string Name() const = 0;
    virtual int Owned() const = 0;
    virtual void Buy() = 0;
    virtual void Use() = 0;
    virtual DataManager::Money Cost() const = 0;
    virtual Platform::SubscriptionId SubscribeOnChanged(std::function<void()> handler) = 0;
    virtual void UnsubscribeOnChanged(Platform::SubscriptionId id) = 0;
};

class IFoodDataStore {
  public:
    virtual ~IFoodDataStore() = default;
    virtual std::vector<IFoodData*> Data() const = 0;
};

class IParticleFoodView {
  public:
    virtual ~IParticleFoodView() = default;
    virtual void Emit(const Platform::Sprite& sprite, int count, Platform::Vector3 worldPosition) = 0;
};

class IWishBubbleView {
  public:
    virtual ~IWishBubbleView() = default;
    virtual IFoodData* WishData() = 0;
    virtual void RandomWish() = 0;
};

class IPetAreaView;

class IPetView {
  public:
    virtual ~IPetView() = default;
    virtual IPetUpgradeData* TargetData() const = 0;
    virtual void Init(IPetAreaView* petAreaView, std::shared_ptr<PetAliveData> aliveData,
                      IPetUpgradeData* petUpgradeData, float minX, float maxX,
                      Platform::Vector3 defaultPosition) = 0;
    virtual std::shared_ptr<PetAliveData> AliveData() const = 0;
    virtual Platform::Component* Component() = 0;
    virtual IWishBubbleView* WishBubbleView() = 0;
};

// The farm as the pets, the time-travel gift and the food shop reach it.
class IPetAreaView {
  public:
    virtual ~IPetAreaView() = default;
    virtual void GenerateHeart(double gold, Platform::Vector3 position) = 0;
    virtual void GenerateGold(double gold, Platform::Vector3 position) = 0;
    virtual void SkipTime(double seconds, const std::string& text) = 0;
    virtual const std::vector<IPetView*>& ListGeneratedPet() const = 0;
    virtual IEggData* CurrentEggData() const = 0;
    // When the egg on the egg spot can hatch (device local time), or none without an egg; the
    // egg-ready reminder is scheduled for it.
    virtual std::optional<Platform::DateTime> CurrentEggReadyTime() const = 0;
    // Makes the egg on the egg spot ready now (a development aid).
    virtual void HatchNow() = 0;
};

}  // namespace Pet
