#pragma once
// The farm's controller: the gate at the level that opens it, the free first egg, one pet on
// screen per owned pet, the egg spot with its countdown, hatching, time skips and the drops
// that pets make. Also the way between the puzzle and the farm, the owned-pets row of the
// result popup, and the farm's part of an autoplay run.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "pets/drop_router.h"
#include "pets/farm_camera_fit.h"
#include "pets/farm_views.h"
#include "pets/hatchery.h"
#include "pets/i_pets.h"
#include "pets/pet_collection.h"
#include "pets/pet_data.h"
#include "pets/shops.h"
#include "platform/camera.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/particles.h"
#include "platform/ui.h"
#include "shell/autoplay_errands.h"
#include "shell/pooler.h"

namespace Pet {

class ParticleSwapView : public Platform::Component {
    TM_COMPONENT(ParticleSwapView)
  public:
    Platform::Ref<Platform::ParticleEmitter> ps;
    void Emit(Platform::Vector3 worldPosition) {
        if (ps) ps->Emit(30, worldPosition);
    }
};

class PetAreaView : public Platform::Component, public IPetAreaView {
    TM_COMPONENT(PetAreaView)
  public:
    static constexpr int MinCountGoldGenerateToHaveBonus = DropRouter::kMinCountForHeartBonus;
    static constexpr double kFirstEggSkipSeconds = Hatchery::kFirstEggSkipSeconds;

    Platform::Ref<PetAreaViewInstance> instanceObject;
    Platform::Ref<DataManager::SavedDataBoolObject> ownedFirstEgg;
    Platform::Ref<PetDataStore> petDataStore;
    Platform::Ref<EggDataStore> eggDataStore;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    Platform::Ref<DataManager::SavedDataIntObject> requireLevelIndex;
    Platform::Ref<Platform::Camera> cam;
    Platform::Ref<Platform::GameObject> eggArea;
    Platform::Ref<TimeView> timeView;
    Platform::Ref<Platform::GameObject> petStore;
    Platform::Ref<Platform::GameObject> eggStore;
    Platform::Ref<Platform::SpriteRenderer> floorView;
    Platform::Ref<Platform::GameObject> minPetAnchor;
    float camPaddingWidth = 0.8f;
    // The band of the meadow (world y, local to the farm) that every window shape keeps in view:
    // from under the lowest pets to above the nest with room for the buttons over it. Tall
    // screens fit the floor's width and see more sky and grass; wide ones fit this band and see
    // more of the meadow's sides.
    float keepInViewBottom = -10;
    float keepInViewTop = 5;
    // How far the pets' line spreads up and down (0: one line at petStore's height); lower pets
    // stand nearer.
    float petLineSpread = 0;
    // The most pets the farm walks at once; owned pets beyond it live in the collection only.
    int maxPetsShown = kMaxPetsShown;
    static constexpr int kMaxPetsShown = 40;
    Platform::Ref<GoldGenerator> heartGenerator;
    Platform::Ref<GoldGenerator> goldGenerator;
    Platform::Ref<GoldGenerator> bigGoldBonusGenerator;
    Platform::Ref<ButtonBuyEgg> buttonBuyEgg;
    Platform::Ref<ParticleSwapView> particleSwapView;
    Platform::Ref<TextFlyUpGenerator> textFlyUpGenerator;
    Platform::Ref<DataManager::SavedDataBoolObject> flagCanRequestNotification;
    float timeLengthToGenerateBonusGold = 60;
    // Raised once, when the gate opens and the free first egg is given (the toast).
    Platform::EventSlot<> onFirstEggGiven;
    // Raised when a pet hatched (sound, counters).
    Platform::EventSlot<> onPetHatched;
    // The app goes to the background with an egg on the spot (its ready time) or without one:
    // where the egg-ready reminder is scheduled and cancelled.
    std::function<void(Platform::DateTime)> scheduleEggReminder;
    std::function<void()> cancelEggReminder;

    // --- IPetAreaView -----------------------------------------------------------------
    void GenerateHeart(double gold, Platform::Vector3 position) override;
    void GenerateGold(double gold, Platform::Vector3 position) override;
    void SkipTime(double seconds, const std::string& text) override;
    const std::vector<IPetView*>& ListGeneratedPet() const override { return _listGeneratedPet; }
    IEggData* CurrentEggData() const override { return _currentEgg.Get(); }
    std::optional<Platform::DateTime> CurrentEggReadyTime() const override;
    void HatchNow() override;

    // --- the rest -------------------------------------------------------------------
    std::vector<IPetUpgradeData*> ListPetData() const;
    std::vector<IEggData*> ListEggData() const;
    float HalfCamWidth() const;
    Platform::Vector3 CamMin() const;
    Platform::Vector3 CamMax() const;
    Platform::Vector3 RandomPetPosition() const;
    void OnUserBoughtEgg();
    void GenerateEggs();
    void OnEggGenerated();
    void GenerateEgg(IEggData* data);
    void OnEggOpened(IEggView* eggView);
    IPetUpgradeData* GetNewPetFromEgg(IEggData* eggData) const;
    void GeneratePets();
    void GeneratePet(IPetUpgradeData* data, std::shared_ptr<PetAliveData> aliveData);
    void RemovePet(IPetView* itemNeedRemove);
    void GenerateAdsGold(double gold, Platform::Vector3 position);
    void CancelNotification();
    void OnPetUpgradeDataHaveAliveDataChanged() { GeneratePets(); }

    bool Open() const { return _open; }
    int GeneratedCount() const { return _drops.Count(); }
    IEggView* CurrentEggView() const { return _currentEggView.Get(); }
    int EggsHatched() const { return _eggsHatched; }
    // Every drop still in the air pays now (before a save).
    void SettleDrops();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

  private:
    Platform::Task IeEnable();
    Platform::Task IeUpdateTime();
    void FitCamera();

    std::vector<IPetView*> _listGeneratedPet;
    std::vector<Platform::Ref<PetView>> _petRefs;
    Platform::Ref<EggData> _currentEgg;
    Platform::Ref<IEggView> _currentEggView;
    // The drop counter and the time of the last bonus drop, which turn drops into bonuses.
    DropRouter _drops;
    FarmCameraFit _cameraFit;
    bool _open = false;
    int _eggsHatched = 0;
    // Held while the area is active: switching away and back neither doubles them nor leaves
    // them pointing at an area that has gone.
    std::vector<Platform::Subscription> _subscriptions;
    // Raised when the level index changes while the farm is locked.
    Platform::Signal _levelChanged;
    Platform::Subscription _eggOpenedSubscription;
};

// The buy-egg button's price: the cheapest egg that can be bought.
class EggPriceView : public Platform::Component {
    TM_COMPONENT(EggPriceView)
  public:
    Platform::Ref<PetAreaView> area;
    Platform::Ref<Platform::TextRenderer> label;
    void Update() override;
};

// The owned pets, one icon each, in the result popup.
class PetIconView : public PoolerPack::ObjPooler {
    TM_COMPONENT(PetIconView)
  public:
    Platform::Ref<Platform::Image> avatarView;
    void Setup(IPetUpgradeData* petData);
};

class AllPetIconView : public Platform::Component {
    TM_COMPONENT(AllPetIconView)
  public:
    Platform::Ref<PetDataStore> petDataStore;
    Platform::Ref<PetIconView> petIconViewTemplate;
    Platform::Ref<Platform::GameObject> view;
    void OnEnable() override { UpdateView(); }
    void UpdateView();
    int IconCount() const { return _shown; }

  private:
    PoolerPack::Pooler _pooler;
    int _shown = 0;
};

// The way between the puzzle and the farm: two tabs at the bottom, the back key from the farm.
class FarmSwitch : public Platform::Component {
    TM_COMPONENT(FarmSwitch)
  public:
    // Shown only with the puzzle / with the farm.
    std::vector<Platform::Ref<Platform::GameObject>> puzzleOnly;
    std::vector<Platform::Ref<Platform::GameObject>> farmOnly;
    std::vector<Platform::Ref<Platform::Component>> puzzleOnlyComponents;
    Platform::Ref<Platform::Button> playButton;
    Platform::Ref<Platform::Button> farmButton;
    Platform::Ref<Platform::GameObject> farmLock;  // the lock and the level that opens the farm
    Platform::Ref<Platform::Text> farmLockText;
    // "Level {0}" in the player's language after lockMark, read again when the language changes.
    Platform::Ref<Localization::TextLocalizeData> lockText;
    std::string lockMark;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    Platform::Ref<DataManager::SavedDataIntObject> requireLevelIndex;
    Platform::Ref<Ui::PopupEvent> popupEvent;
    Platform::EventSlot<> onFarmLocked;
    Platform::EventSlot<bool> onSwitched;  // true: the farm shows

    void ShowFarm();
    void ShowPuzzle();
    bool FarmShowing() const { return _farm; }
    bool FarmUnlocked() const;
    void Start() override;
    void Update() override;
    // The level and the language it follows change with a frame of their own, the key is input.
    double UpdateDueIn() const override { return kNotDue; }
    // Switches shown by a player since the start.
    int Switches() const { return _switches; }

  private:
    void Apply();
    void MarkTabs();
    void RefreshLock();
    bool _farm = false;
    int _switches = 0;
    int _lastLevel = -1;
    Localization::SystemLanguage _lastLanguage = Localization::SystemLanguage::Unknown;
};

// The farm's part of an autoplay run: at each level's start, once the farm is open, go there,
// hatch a ready egg, buy one when the gold reaches, tap the drops, feed a wishing pet, return.
class FarmAutoplay : public Platform::Component, public Shell::IAutoplayErrand {
    TM_COMPONENT(FarmAutoplay)
  public:
    Platform::Ref<PetAreaView> area;
    Platform::Ref<FarmSwitch> farmSwitch;
    Platform::Ref<DataManager::MoneyStoreObject> gold;
    Platform::Ref<DataManager::MoneyStoreObject> hearts;
    // Seconds of farm time per visit (drops need a moment to pop out).
    float visitSeconds = 3;
    // Stop the run on the farm once it shows this many pets (pictures of the farm); 0: never.
    static inline int stopWithPets = 0;
    // Selling a pet of a species the farm has too many of (the scene wires its buttons).
    Ui::PopupPet::PetSaleErrand sale;
    // The shops, as the errand buys through them (eggs and food), and the run's picture of a shop
    // or a guide ("egg", "food", "guide"; empty: the farm itself).
    Platform::Ref<Ui::PopupShopEgg::PopupShopEgg> shopEgg;
    Platform::Ref<Ui::PopupShopFood::PopupShopFood> shopFood;
    Platform::Ref<Platform::Button> foodShopButton;
    static inline std::string pictureShop;

    void Awake() override;
    void OnDestroy() override;
    void Begin(int levelIndex) override;
    bool Step(Shell::AutoplayHands& hands) override;
    std::string Summary() const override;

  private:
    // Taps a farm object where it shows; false (a try that came to nothing) when the tap would
    // land on something else.
    bool TapWorld(Shell::AutoplayHands& hands, Platform::GameObject* target);
    bool SellStep(Shell::AutoplayHands& hands);
    // The shops' part of a visit (shops_autoplay.cpp): true while it took a step.
    bool ShopStep(Shell::AutoplayHands& hands, bool picture);
    bool FeedStep(Shell::AutoplayHands& hands, PetView* pet);
    bool ShopPictureReady() const;
    bool ShopPictureDue() const;
    bool ShopPictureStep(Shell::AutoplayHands& hands);
    std::string ShopSummary() const;
    int _foodBought = 0;
    int _shopStage = 0;
    int _shopVisits = 0;  // food-shop openings this visit (a pet under a drop cannot be reached)
    Platform::Ref<PetView> _feeding;
    float _shopTime = 0;
    enum class Phase { Idle, Going, Visit, Leaving, Done };
    Phase _phase = Phase::Done;
    float _time = 0;
    int _wait = 0;
    bool _joined = false;
    bool _boughtThisVisit = false;
    Shell::ErrandPatience _patience{30};
};

}  // namespace Pet
