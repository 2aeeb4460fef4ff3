#pragma once
// Small views of a saved integer: the booster counter with its advertisement marker, a counter that
// feeds labels through design-time slots, and the empty user-value marker.

#include <cstdint>
#include <string>

#include "persistence/number_store.h"
#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Ui {

// The booster counter: the uses left, with the advertisement marker when there are none.
class NumberStore : public Platform::Component, public DataManager::INumberStore {
    TM_COMPONENT(NumberStore)
  public:
    Platform::Ref<Platform::Text> textView;
    // Shown exactly when the count is 0: the booster is then paid by watching an advertisement.
    Platform::Ref<Platform::GameObject> adsIcon;
    Platform::Ref<DataManager::SavedDataIntObject> valueStore;

    std::int32_t Value() const override;
    // Writes the count and refreshes at once (while active, the change event refreshes again).
    void SetValue(std::int32_t value) override;

    void OnEnable() override;
    void OnDisable() override;
    void Refresh();

  private:
    Platform::Subscription _subscription;
};

class SavedIntObjectView : public Platform::Component {
    TM_COMPONENT(SavedIntObjectView)
  public:
    Platform::Ref<DataManager::SavedDataIntObject> target;
    std::int32_t delta = 0;
    Platform::EventSlot<std::int32_t> updateIntCallBack;
    Platform::EventSlot<std::string> updateStringCallBack;

    void OnEnable() override;
    void OnDisable() override;
    // Raises both slots with target's value + delta.
    void Refresh();

  private:
    Platform::Subscription _subscription;
};

// Marks the object that holds the local player's values; it has no behaviour of its own.
class LocalUserValueView : public Platform::Component {
    TM_COMPONENT(LocalUserValueView)
};

}  // namespace Ui
