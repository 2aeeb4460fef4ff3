#pragma once
// Labels that show a money amount in its compact form (1234.5K), on the interface layer and in
// the world.

#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/wiring.h"

namespace Ui {

// A label showing a money amount in its compact form, refreshed on every change of the amount while
// the label is shown.
template <typename Label>
class GoldLabelView : public Platform::Component {
  public:
    Platform::Ref<DataManager::SavedDataDoubleObject> target;
    Platform::Ref<Label> textView;
    Platform::EventSlot<> onGoldChanged;

    void OnEnable() override {
        _subscription = target
                            ? target->OnDataObjectChanged.SubscribeScoped(this, [this] { OnTargetChanged(); })
                            : Platform::Subscription();
        Refresh();
    }
    void OnDisable() override { _subscription.Reset(); }

    void Refresh() {
        if (!target) {
            Platform::MissingReference(this, "target");
            return;
        }
        if (textView) textView->text = ::DataManager::Money(target->Value()).ToString(6);
    }

  private:
    void OnTargetChanged() {
        onGoldChanged.Invoke();
        Refresh();
    }

    Platform::Subscription _subscription;
};

// On the interface layer.
class GoldView : public GoldLabelView<Platform::Text> {
    TM_COMPONENT(GoldView)
};

// Placed in the world, over the farm.
class GoldWorldTextView : public GoldLabelView<Platform::TextRenderer> {
    TM_COMPONENT(GoldWorldTextView)
};

}  // namespace Ui
