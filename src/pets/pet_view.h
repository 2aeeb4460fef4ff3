#pragma once
// A pet on the farm: it walks, fills and drops hearts, tires, wishes for food, sleeps and is fed,
// and drops gold when tapped awake; the walk animation's own motion moves it.
#include <memory>
#include <string>

#include "persistence/saved_data_object.h"
#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "pets/wish_bubble_view.h"
#include "platform/animation.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/task.h"

namespace Pet {

class PetView;

// Turns the walk animation's own motion into the pet's movement, mirrored with the pet.
class PetAnimatorBridge : public Platform::Component {
    TM_COMPONENT(PetAnimatorBridge)
  public:
    void OnEnable() override;
    void Update() override;

  private:
    Platform::Ref<PetView> _petView;
    Platform::Vector3 _defaultLocalPosition;
};

class PetView : public Platform::Component, public IPetView, public Platform::IPointerClickHandler {
    TM_COMPONENT(PetView)
  public:
    inline static const std::string kIdle = "Idle";
    inline static const std::string kWalk = "Walk";

    Platform::Ref<ParticleFoodInstance> particleFoodInstance;
    Platform::Ref<DataManager::SavedDataBoolObject> completedTutorialFeed;
    Platform::Ref<Platform::GameObject> tutorialView;
    Platform::Ref<Platform::GameObject> generateAnchor;
    Platform::Ref<Platform::Animator> anim;
    float idleTime = 1.5f;
    bool defaultMoveRight = true;
    Platform::EventSlot<> awakeEvent;
    Platform::EventSlot<> sleepEvent;
    Platform::EventSlot<> clickEvent;
    Platform::EventSlot<> eatEvent;
    // Every meal from the stock, with the food eaten; away: the pet's time had run out before
    // the farm showed it (the game was closed), so the meal answers for that time.
    Platform::EventSlot<IFoodData*, bool> mealEvent;
    // A sleeping pet tapped without its food in stock: the food shop's door.
    Platform::EventSlot<PetView*> openFoodShop;

    IPetUpgradeData* TargetData() const override { return _target.Get(); }
    void Init(IPetAreaView* petAreaView, std::shared_ptr<PetAliveData> aliveData,
              IPetUpgradeData* petUpgradeData, float minX, float maxX,
              Platform::Vector3 defaultPosition) override;
    std::shared_ptr<PetAliveData> AliveData() const override { return _aliveData; }
    Platform::Component* Component() override { return this; }
    IWishBubbleView* WishBubbleView() override;

    void OnClick();
    void OnPointerClick(const Platform::PointerEventData&) override { OnClick(); }
    void OnPetMoved(Platform::Vector3 delta);
    bool TryEatFood();
    // Feeds a sleeping pet from the stock as a tap does; false without its wished food.
    bool Feed();
    void SetIdle();
    void SetWalk();
    void EditorSwitchToWork() { awakeEvent.Invoke(); }
    void EditorSwitchToSleep() { sleepEvent.Invoke(); }
    void OnEnable() override;

    bool Asleep() const { return _asleep; }
    bool Walking() const { return _walking; }
    double Stack() const { return _stack; }
    float MinX() const { return _minX; }
    // The window changed shape: the pet walks within the new screen from here on.
    void SetWalkRange(float minX, float maxX) {
        _minX = minX;
        _maxX = maxX;
    }
    float MaxX() const { return _maxX; }

  private:
    Platform::Task IeUpdate();
    IPetAreaView* Area() const;
    Platform::Vector3 AnchorPosition() const;

    Platform::Ref<Pet::WishBubbleView> _wishBubbleView;
    Platform::Ref<PetUpgradeData> _target;
    float _minX = 0, _maxX = 0;
    Platform::Ref<IPetAreaView> _petAreaView;
    std::shared_ptr<PetAliveData> _aliveData;
    float _userRequestIdleTime = 0;
    // Kept across a hidden farm, so a pet picks up where it was.
    double _stack = 0;
    Platform::Vector3 _baseScale{1, 1, 1};
    bool _initialised = false;
    bool _asleep = false;
    bool _walking = false;
    // Out of awake time when put on the farm: its first meal is one the player was away for.
    bool _mealWhileAway = false;
};

// The walk and idle animations every pet template plays (the walk moves at speed world units
// per second and bounces the picture named body).
std::shared_ptr<const Platform::AnimatorController> MakePetAnimator(float speed, const std::string& body);

}  // namespace Pet
