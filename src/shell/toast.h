#pragma once
// Toasts: short messages shown at a fixed place that vanish by themselves. Any code raises one
// through the ToastEvent data asset; the ToastController in the scene shows it with pooled views.
#include <optional>
#include <string>

#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "platform/ui.h"
#include "shell/pooler.h"
#include "shell/text_localize.h"

namespace Ui {

class ToastEvent : public Platform::DataAsset {
  public:
    Platform::Event<std::string> EventShowToast;
    Platform::Ref<Localization::TextLocalizeData> rewardNotReady;

    // Shows the message when a controller listens; otherwise nothing happens.
    void InvokeEventShowToast(const std::string& message);
    // The "reward not ready" text in the device language; nothing is looked up without a listener.
    void InvokeEventShowToastRewardNotReady();
};

class ToastMessageView : public PoolerPack::ObjPooler {
    TM_COMPONENT(ToastMessageView)
  public:
    Platform::Ref<Platform::Text> textView;
    float showTime = 2;

    // Fills the label, shows the view and starts the auto-hide.
    void Setup(const std::string& message);
    const std::string& Message() const { return _message; }

  private:
    Platform::Task IeAutoHide();
    std::string _message;
};

class ToastView : public Platform::Component {
    TM_COMPONENT(ToastView)
  public:
    // The template: its parent and local position say where toasts appear.
    Platform::Ref<ToastMessageView> toastMessageView;

    ToastMessageView* ShowToast(const std::string& message);
    // The message views made so far (shown and hidden), in creation order.
    std::vector<ToastMessageView*> Views();

  private:
    std::optional<PoolerPack::Pooler> _pooler;
};

class ToastController : public Platform::Component {
    TM_COMPONENT(ToastController)
  public:
    Platform::Ref<ToastEvent> toastEvent;
    Platform::Ref<ToastView> toastView;

    void OnEnable() override;
    void OnDisable() override;

  private:
    Platform::Subscription _subscription;
};

// Tells the player once, as the scene starts, that this run will not save: another copy of the game
// holds the save files, or a save file exists but could not be read (it is then left as it is).
class SaveRefusalNotice : public Platform::Component {
    TM_COMPONENT(SaveRefusalNotice)
  public:
    // The stores to check: the ones the scene saves.
    std::vector<Platform::InterfaceObject<DataManager::IDataStorage>> stores;
    Platform::Ref<ToastEvent> toastEvent;
    Platform::Ref<Localization::TextLocalizeData> alreadyOpen;
    Platform::Ref<Localization::TextLocalizeData> cannotRead;

    // Reads the stores (their first read, if nothing read them yet) and shows the notice.
    void Start() override;
};

}  // namespace Ui
