/*
 * Declares a pooled icon that shows a species' big picture, and the component that lays these
 * icons out again each time it is enabled.
 */
#pragma once
// The owned pets, one icon per species owned, in the result popup.
#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "shell/pooler.h"

namespace Pet {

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
    // Icons placed by the last UpdateView; 0 when no pet is owned or a needed reference is not
    // set.
    int IconCount() const { return _shown; }

  private:
    PoolerPack::Pooler _pooler;
    int _shown = 0;
};

}  // namespace Pet
