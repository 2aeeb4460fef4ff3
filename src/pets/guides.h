#pragma once
// The small guides into the farm: the red dot on the buy-egg button while an egg is affordable,
// the pointing hints at that button and at the buy button inside the egg shop until an egg was
// bought, and the hint at the hearts flag from a given level on. Each hint has a saved flag; once
// set, the hint never shows again.
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "pets/shops.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/render.h"

namespace Pet::Raw {

class RedDotEgg : public Platform::Component {
    TM_COMPONENT(RedDotEgg)
  public:
    Platform::Ref<DataManager::MoneyStoreObject> goldStore;
    Platform::Ref<Platform::SpriteRenderer> dotView;
    Platform::InterfaceObject<IPetAreaView> petArea;
    Platform::Ref<EggDataStore> eggDataStore;

    // No egg on the egg spot, and some egg of the catalogue costs no more than the gold held.
    bool CanBuy() const;
    void UpdateView();
    bool DotDrawn() const { return dotView && dotView->Enabled(); }
    void OnEnable() override;
    void OnDisable() override { _onGold.Reset(); }

  private:
    Platform::Subscription _onGold;
};

class TutorialClickToOpenShopBuyEggView : public Platform::Component {
    TM_COMPONENT(TutorialClickToOpenShopBuyEggView)
  public:
    Platform::Ref<RedDotEgg> redDotEggView;
    Platform::Ref<Platform::GameObject> tutView;
    Platform::Ref<DataManager::MoneyStoreObject> gold;
    Platform::Ref<DataManager::SavedDataBoolObject> passedTutorial;
    Platform::InterfaceObject<IPetDataStore> petDataStore;

    void UpdateView();
    void OnPassedTut();
    void AutoCheckPassed();
    void OnEnable() override;
    void OnDisable() override { _onGold.Reset(); }

  private:
    Platform::Subscription _onGold;
};

class TutorialClickToBuyEggView : public Platform::Component {
    TM_COMPONENT(TutorialClickToBuyEggView)
  public:
    Platform::Ref<Ui::PopupShopFood::ButtonBuyView> buttonBuy;
    Platform::Ref<Platform::GameObject> tutView;
    Platform::Ref<DataManager::SavedDataBoolObject> passedTutorial;
    Platform::InterfaceObject<IPetDataStore> petDataStore;

    void UpdateView();
    void OnPassedTut();
    void AutoCheckPassed();
    void OnEnable() override;
};

// A pointing hint bobs towards what it points at.
class HintBob : public Platform::Component {
    TM_COMPONENT(HintBob)
  public:
    // How far (world units, or canvas units on a canvas) and how often per second.
    float amplitude = 0.18f;
    float frequency = 1.6f;
    // The direction of the push (towards the target).
    Platform::Vector2 direction{0, -1};
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void Apply(float offset);
    Platform::Vector3 _base;
    float _t = 0;
    bool _based = false;
};

// A quick swell of a picture: the cue of a purchase.
class PunchScale : public Platform::Component {
    TM_COMPONENT(PunchScale)
  public:
    float size = 1.3f;
    float duration = 0.3f;
    void Play();
    void Update() override;
    void OnDisable() override;

  private:
    float _t = -1;
};

}  // namespace Pet::Raw

namespace Pet::Raw::TotalHeartView {

class LeaderboardTutorialView : public Platform::Component {
    TM_COMPONENT(LeaderboardTutorialView)
  public:
    Platform::Ref<Platform::GameObject> tutView;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    int minLevelIndexToShow = 7;
    Platform::Ref<DataManager::SavedDataBoolObject> passedTutorial;

    void UpdateView();
    void OnPassedTut();
    void OnEnable() override;
    void OnDisable() override { _onLevel.Reset(); }

  private:
    Platform::Subscription _onLevel;
};

}  // namespace Pet::Raw::TotalHeartView
