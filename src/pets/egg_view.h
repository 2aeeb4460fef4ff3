#pragma once
// The egg on the nest: it wobbles now and then, glows once it is ready, and opens when tapped
// (or offers to skip its time while it is not ready).
#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/task.h"

namespace Pet {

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

}  // namespace Pet
