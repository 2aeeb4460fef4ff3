#pragma once
// At every start the reminders of the last time away are taken back. A player who was never
// asked is asked once the game has shown what reminders are for (a saved flag the farm sets),
// through the game's own popup; the answer is kept with the reminders.
#include <functional>

#include "persistence/saved_data_object.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "services/notification_manager.h"
#include "shell/popup.h"

namespace Packs::NotificationManager {

class NotificationController : public Platform::Component {
    TM_COMPONENT(NotificationController)
  public:
    Platform::InterfaceObject<INotificationManager> notificationManager;
    // May be left unset: then the question comes a few seconds after the start.
    Platform::Ref<DataManager::SavedDataBoolObject> flagCanRequestPermission;
    Platform::Ref<Ui::PopupEvent> popupEvent;
    // A picture of the question is taken where no desktop service answers.
    bool askWithoutService = false;

    void Start() override;

  private:
    Platform::Task IeWaitRequestPermission();
};

class PopupRequestNotification : public Ui::Popup {
    TM_COMPONENT(PopupRequestNotification)
  public:
    Platform::InterfaceObject<INotificationManager> notificationManager;

    using Ui::Popup::Open;
    void Open(std::function<void()> onClose);
    void Close() override;
    // The two answers: saved, then the popup closes.
    void ClickAllow();
    void ClickLater();

  private:
    std::function<void()> _onClose;
};

}  // namespace Packs::NotificationManager
