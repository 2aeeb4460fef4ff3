#include "services/notification_controller.h"

#include "platform/log.h"
#include "platform/wiring.h"

namespace Packs::NotificationManager {

void NotificationController::Start() {
    INotificationManager* manager = notificationManager.Value();
    if (!manager) {
        Platform::MissingReference(this, "notificationManager", Platform::LogLevel::Error);
        return;
    }
    // Reminders exist only while the game is away, whatever the player answered.
    manager->CancelAllNotification();
    // Asked once: a player who said no is not asked again at every start.
    if (manager->GetPermissionStatus() == PermissionStatus::NotDetermined)
        StartCoroutine(IeWaitRequestPermission());
}

Platform::Task NotificationController::IeWaitRequestPermission() {
    co_await Platform::WaitSeconds(0.5);
    // The flag is set by play (a level reached); the wait is for its write, not a look at it
    // every so often, so an idle game sleeps meanwhile.
    Platform::Signal flagWritten;
    Platform::Subscription written;
    if (flagCanRequestPermission)
        written = flagCanRequestPermission->OnDataObjectChanged.SubscribeScoped(
            this, [&flagWritten] { flagWritten.Raise(); });
    while (flagCanRequestPermission && !flagCanRequestPermission->Value())
        co_await Platform::WaitFor(flagWritten);
    written.Reset();
    co_await Platform::WaitSeconds(3.0);
    if (!popupEvent) co_return;
    if (INotificationManager* manager = notificationManager.Value();
        manager && !askWithoutService && !manager->ServiceAnswers()) {
        // An answer given now would be for a desktop that is not there: asked at a later start.
        Platform::Log::Info(
            "No desktop notification service; the reminder question waits for a start that has one");
        co_return;
    }
    auto* popup = popupEvent->GetPopup<PopupRequestNotification>();
    if (!popup) co_return;
    Platform::InterfaceObject<INotificationManager> managerRef = notificationManager;
    popup->Open([managerRef] {
        INotificationManager* manager = managerRef.Value();
        if (!manager) return;
        manager->RequestPermissions([managerRef](PermissionStatus status) {
            if (status != PermissionStatus::Authorized) return;
            if (INotificationManager* m = managerRef.Value()) m->CancelAllNotification();
        });
    });
}

void PopupRequestNotification::Open(std::function<void()> onClose) {
    _onClose = std::move(onClose);
    Ui::Popup::Open();
}

void PopupRequestNotification::Close() {
    if (_onClose) {
        // Moved out and cleared before the call, so closing again, even from inside the callback,
        // cannot run it twice.
        auto onClose = std::move(_onClose);
        _onClose = nullptr;
        onClose();
    }
    Ui::Popup::Close();
}

void PopupRequestNotification::ClickAllow() {
    // The answer has to be stored before Close, which triggers the permission request.
    if (INotificationManager* manager = notificationManager.Value()) manager->SetPlayerAnswer(true);
    Close();
}

void PopupRequestNotification::ClickLater() {
    if (INotificationManager* manager = notificationManager.Value()) manager->SetPlayerAnswer(false);
    Close();
}

}  // namespace Packs::NotificationManager
