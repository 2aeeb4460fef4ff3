#pragma once
// The farm's controller: the gate at the level that opens it, the free first egg, one pet on
// screen per owned pet, the egg spot with its countdown, hatching, time skips and the drops
// that pets make. Each duty has a collaborator of its own (FarmGate, Hatchery, PetRoster,
// EggCountdown, DropRouter, FarmCameraFit, EggReminder) that the controller asks. Also the
// buy-egg button's price.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "pets/button_buy_egg.h"
#include "pets/drop_router.h"
#include "pets/drops.h"
#include "pets/egg_reminder.h"
#include "pets/egg_view.h"
#include "pets/farm_camera_fit.h"
#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "pets/pet_roster.h"
#include "pets/pet_view.h"
#include "pets/text_fly_up.h"
#include "pets/time_view.h"
#include "platform/camera.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/particles.h"
#include "platform/task.h"
#include "platform/ui.h"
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
    // The band of the meadow every window shape keeps in view (FarmCameraFit).
    FarmCameraFit cameraFit;
    // How many pets walk at once and how far their line spreads (PetRoster).
    PetRoster roster;
    Platform::Ref<Gold::GoldGenerator> heartGenerator;
    Platform::Ref<Gold::GoldGenerator> goldGenerator;
    Platform::Ref<Gold::GoldGenerator> bigGoldBonusGenerator;
    Platform::Ref<ButtonBuyEgg> buttonBuyEgg;
    Platform::Ref<ParticleSwapView> particleSwapView;
    Platform::Ref<TextFlyUpGenerator> textFlyUpGenerator;
    Platform::Ref<DataManager::SavedDataBoolObject> flagCanRequestNotification;
    float timeLengthToGenerateBonusGold = 60;
    // Raised once, when the gate opens and the free first egg is given (the toast).
    Platform::EventSlot<> onFirstEggGiven;
    // Raised when a pet hatched (sound, counters).
    Platform::EventSlot<> onPetHatched;
    // Scheduled when the app goes to the background with an egg on the spot, cancelled when it
    // comes back.
    EggReminder reminder;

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
    // A window made wider or narrower, and the farm coming into view, are seen here; both come
    // with a frame of their own.
    void Update() override;
    double UpdateDueIn() const override { return kNotDue; }

  private:
    Platform::Task IeEnable();
    // Shows the countdown and waits until it next changes: the next whole second, the egg
    // ready, or (raised) a new egg, a skip or the farm shown again.
    Platform::Task IeUpdateTime();
    void ShowCountdown();
    void FitCamera();

    std::vector<IPetView*> _listGeneratedPet;
    std::vector<Platform::Ref<PetView>> _petRefs;
    Platform::Ref<EggData> _currentEgg;
    Platform::Ref<IEggView> _currentEggView;
    // The drop counter and the time of the last bonus drop, which turn drops into bonuses.
    DropRouter _drops;
    // Raised when what the countdown shows may have changed before its time.
    Platform::Signal _countdownChanged;
    bool _eggAreaShown = false;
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

}  // namespace Pet
