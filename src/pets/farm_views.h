#pragma once
// What the farm shows: the egg and its countdown, the buy-egg button, the food crumbs, the drops
// of gold and hearts with their floating amounts, the hearts flag, and the pets themselves with
// their wish bubble, sleep marks and the walk that moves them.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "platform/animation.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/task.h"
#include "platform/ui.h"
#include "shell/pooler.h"
#include "shell/popup.h"

namespace Pet {

// ---------------------------------------------------------------- eggs
class EggView : public Platform::Component, public IEggView, public Platform::IPointerClickHandler {
    TM_COMPONENT(EggView)
  public:
    Platform::EventSlot<> triggerCanOpen;
    Platform::EventSlot<> triggerVibrate;
    Platform::EventSlot<> onOpenPopupTimeSkip;
    Platform::EventSlot<> onOpenEgg;

    Platform::Component* Component() override { return this; }
    void Init(IEggData* data) override;
    IEggData* TargetData() const override { return _target.Get(); }
    Platform::Event<>& OnEggOpened() override { return _onEggOpened; }

    void OnClickToEgg();
    void Hide();
    void OnPointerClick(const Platform::PointerEventData&) override { OnClickToEgg(); }
    // The egg's wobble task stops while the farm is hidden and picks up again when it shows.
    void OnEnable() override;
    bool ReadyCueGiven() const { return _readyCue; }

  private:
    Platform::Task IeUpdate();
    Platform::Ref<EggData> _target;
    Platform::Event<> _onEggOpened;
    bool _readyCue = false;
    bool _hidden = false;
};

class TimeView : public Platform::Component {
    TM_COMPONENT(TimeView)
  public:
    Platform::Ref<Platform::GameObject> groupStore;
    Platform::Ref<Platform::TextRenderer> textView;

    void Show(double seconds);
    void Hide();
    // "mm:ss" under an hour, "{0:00}:{1:00}:{2:00}" (total hours, minutes, seconds) from one hour up.
    static std::string GetString(Platform::TimeSpan ts);
    void TestShow() { Show(90); }
};

class ButtonBuyEgg : public Platform::Component,
                     public Platform::IPointerDownHandler,
                     public Platform::IPointerUpHandler,
                     public Platform::IPointerClickHandler {
    TM_COMPONENT(ButtonBuyEgg)
  public:
    Platform::Ref<Platform::SpriteRenderer> spriteRenderer;
    Platform::Color colorMouseDown{0.8f, 0.8f, 0.8f, 1};
    Platform::Color colorNormal = Platform::Color::White();
    Platform::EventSlot<> onClick;

    void EffectMouseDown();
    void EffectMouseUp();
    void OnPointerDown(const Platform::PointerEventData&) override { EffectMouseDown(); }
    void OnPointerUp(const Platform::PointerEventData&) override { EffectMouseUp(); }
    void OnPointerClick(const Platform::PointerEventData&) override { onClick.Invoke(); }
};

// ---------------------------------------------------------------- food crumbs
class ItemParticleFoodView : public PoolerPack::ObjPooler {
    TM_COMPONENT(ItemParticleFoodView)
  public:
    Platform::Ref<Platform::ParticleEmitter> ps;
    void Setup(const Platform::Sprite& sprite);
    void Emit(int count, Platform::Vector3 worldPosition);
};

class ParticleFoodView : public Platform::Component, public IParticleFoodView {
    TM_COMPONENT(ParticleFoodView)
  public:
    Platform::Ref<ParticleFoodInstance> instance;
    Platform::Ref<ItemParticleFoodView> template_;

    ItemParticleFoodView* GetParticleSystem(const Platform::Sprite& sprite);
    void Emit(const Platform::Sprite& sprite, int count, Platform::Vector3 worldPosition) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::size_t EmitterCount() const { return _dict.size(); }

  private:
    PoolerPack::Pooler _pooler;
    std::unordered_map<std::string, Platform::Ref<ItemParticleFoodView>> _dict;
};

// ---------------------------------------------------------------- floating texts
class TextFlyUpView : public PoolerPack::ObjPooler {
    TM_COMPONENT(TextFlyUpView)
  public:
    static constexpr float kLife = 3;
    Platform::Ref<Platform::TextRenderer> textView;
    float riseSpeed = 0.9f;
    float fadeAfter = 1.0f;
    void Setup(const std::string& s, Platform::Vector3 worldPosition);
    void Update() override;

  private:
    float _age = 0;
};

class TextFlyUpGenerator : public Platform::Component {
    TM_COMPONENT(TextFlyUpGenerator)
  public:
    Platform::Ref<TextFlyUpView> template_;
    void Generate(const std::string& s, Platform::Vector3 worldPosition);

  private:
    PoolerPack::Pooler _pooler;
};

// ---------------------------------------------------------------- drops
class IDropItemView {
  public:
    virtual ~IDropItemView() = default;
    virtual void Setup(TextFlyUpGenerator* textFlyUpGenerator, double gold,
                       Platform::Vector3 worldPosition) = 0;
    virtual Platform::GameObject* Transform() = 0;
    // Pays what it still owes now (before a save, when the farm is hidden) and goes away.
    virtual void Settle() = 0;
};

// A drop pops out of where it was made and lands a little further.
class DropMotion {
  public:
    void Start(Platform::GameObject* g, Platform::Vector3 from);
    void Step(Platform::GameObject* g, float dt);

  private:
    Platform::Vector3 _from, _to;
    float _t = 1;
};

// Gold or hearts (the store it is wired to). Pays its amount exactly once: when tapped, at the
// end of its life, or, if it goes away before either (the farm hidden, a save, the scene gone),
// then.
class GoldView : public PoolerPack::ObjPooler, public IDropItemView, public Platform::IPointerClickHandler {
    TM_COMPONENT(GoldView)
  public:
    float aliveTime = 6;
    Platform::Ref<DataManager::MoneyStoreObject> moneyStoreObject;
    Platform::EventSlot<> onPaid;

    void Setup(TextFlyUpGenerator* textFlyUpGenerator, double gold, Platform::Vector3 worldPosition) override;
    Platform::GameObject* Transform() override { return gameObject(); }
    void Settle() override;
    void OnClick() { _clicked = true; }
    void OnPointerClick(const Platform::PointerEventData&) override { OnClick(); }
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool Owing() const { return _owing; }
    double Amount() const { return _gold; }

  private:
    Platform::Task IeAutoHide();
    void Pay();
    double _gold = 0;
    Platform::Ref<TextFlyUpGenerator> _textFlyUpGenerator;
    bool _clicked = false;
    bool _owing = false;
    DropMotion _motion;
};

// The bonus drop pays when it shows; a tap offers more through an advertisement.
class AdsBonusGoldView : public PoolerPack::ObjPooler,
                         public IDropItemView,
                         public Platform::IPointerClickHandler {
    TM_COMPONENT(AdsBonusGoldView)
  public:
    float aliveTime = 5;
    Platform::Ref<DataManager::MoneyStoreObject> moneyStoreObject;
    Platform::EventSlot<> onClicked;

    void Setup(TextFlyUpGenerator* textFlyUpGenerator, double gold, Platform::Vector3 worldPosition) override;
    Platform::GameObject* Transform() override { return gameObject(); }
    void Settle() override { Inactive(); }
    void OnClick() { _clicked = true; }
    void OnPointerClick(const Platform::PointerEventData&) override { OnClick(); }
    void Update() override;
    double Amount() const { return _gold; }

  private:
    Platform::Task IeAutoHide();
    bool _clicked = false;
    double _gold = 0;
    DropMotion _motion;
};

class GoldGenerator : public Platform::Component {
    TM_COMPONENT(GoldGenerator)
  public:
    Platform::Ref<TextFlyUpGenerator> textFlyUpGenerator;
    Platform::InterfaceObject<IDropItemView> template_;

    void Generate(double gold, Platform::Vector3 position);
    // Every drop still in the air pays now.
    void SettleAll();
    std::vector<IDropItemView*> ActiveDrops();
    void OnDisable() override { SettleAll(); }

  private:
    PoolerPack::Pooler _pooler;
};

// The hearts total; a tap opens the hearts leaderboard once there is one.
class TotalHeartFlagView : public Platform::Component {
    TM_COMPONENT(TotalHeartFlagView)
  public:
    // Set by the content where the leaderboard lives; until then the flag says it is coming.
    std::function<void()> showLeaderboard;
    Platform::EventSlot<> onLeaderboardMissing;
    void ShowLeaderboard();
};

// ---------------------------------------------------------------- pets
class WishBubbleView : public Platform::Component, public IWishBubbleView {
    TM_COMPONENT(WishBubbleView)
  public:
    Platform::Ref<Platform::SpriteRenderer> foodView;
    Platform::Ref<FoodDataStore> foodsStore;

    IFoodData* WishData() override;
    void SetWishData(IFoodData* food);
    void RandomWish() override;

  private:
    void Refresh();
    Platform::Ref<FoodData> _wishData;
};

class ZMarkView : public PoolerPack::ObjPooler {
    TM_COMPONENT(ZMarkView)
  public:
    float aliveTime = 1.6f;
    void Active() override;
    void Update() override;

  private:
    float _age = 0;
};

class ZSleepViews : public Platform::Component {
    TM_COMPONENT(ZSleepViews)
  public:
    Platform::Ref<ZMarkView> template_;
    float deltaTime = 0.6f;
    float aliveTime = 1.6f;
    void OnEnable() override;
    int ActiveMarks() const;

  private:
    Platform::Task IeAnimation();
    PoolerPack::Pooler _pooler;
};

class ResetScaleView : public Platform::Component {
    TM_COMPONENT(ResetScaleView)
  public:
    void OnEnable() override { Fix(); }
    void Update() override { Fix(); }

  private:
    void Fix();
};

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

// What the player sees of meals: the Food button's count of units held, a small "-1 🌽" rising
// from it at every meal, and, for the meals the pets took for the time the game was closed, one
// toast that sums them up when the farm shows them.
class MealsView : public Platform::Component {
    TM_COMPONENT(MealsView)
  public:
    Platform::Ref<FoodDataStore> foods;
    Platform::Ref<Platform::Text> countView;
    // The rising texts, reused in turn; each starts where its rectangle was laid out.
    std::vector<Platform::Ref<Platform::Text>> flyTexts;
    float flyDistance = 60;
    float flySeconds = 1.2f;
    // Shows the toast of the meals taken for the time away, given in words ("2 🌽 1 🥕").
    std::function<void(const std::string&)> toastAwayMeals;

    void OnMeal(IFoodData* food, bool whileAway);
    // The total of every food held, as the button shows it.
    int UnitsHeld() const;
    // The scene fills the fields after the component is added: it listens from its Start, and
    // again whenever it is enabled.
    void Start() override { Listen(); }
    void OnEnable() override { Listen(); }
    void OnDisable() override { _subscriptions.clear(); }
    void Update() override;
    // Frames while a toast is to be summed or a number flies up.
    double UpdateDueIn() const override;
    // The foods eaten while away, in the toast's words ("2 🌽 1 🥕"); empty when none.
    std::string AwayMeals() const;

  private:
    void Listen();
    void RefreshCount();
    struct Fly {
        Platform::Vector2 from;
        float age = -1;  // below 0: resting
    };
    std::vector<Fly> _flies;
    std::size_t _nextFly = 0;
    // Foods eaten while away, in the order first eaten.
    std::vector<std::pair<std::string, int>> _away;
    int _awayFrames = 0;
    std::vector<Platform::Subscription> _subscriptions;
};

// The walk and idle animations every pet template plays (the walk moves at speed world units
// per second and bounces the picture named body).
std::shared_ptr<const Platform::AnimatorController> MakePetAnimator(float speed, const std::string& body);

}  // namespace Pet
