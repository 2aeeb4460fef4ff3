/*
 * Answers a failed save with a toast at once and a popup later. The failure sets _ask, and Update
 * keeps it until the popup may open, then sets _asked, which limits further failures to toasts.
 */
#include "shell/save_failed_notice.h"

#include "platform/app.h"
#include "platform/wiring.h"

namespace Ui {

void SaveFailedNotice::OnEnable() {
    _subscription.Reset();
    DataManager::DataManager* manager = dataManager.Get();
    if (!manager) {
        Platform::MissingReference(this, "dataManager");
        return;
    }
    _subscription =
        manager->onSaveFailed.SubscribeScoped(this, [this](std::string reason) { OnSaveFailed(reason); });
}

void SaveFailedNotice::OnDisable() {
    _subscription.Reset();
}

void SaveFailedNotice::OnSaveFailed(const std::string&) {
    // The DataManager logged the reason; the player hears it here.
    if (ToastEvent* toasts = toastEvent.Get(); toasts && failedText)
        toasts->InvokeEventShowToast(failedText->Text());
    if (!_asked && !Platform::Application::Headless()) _ask = true;
}

void SaveFailedNotice::Update() {
    DataManager::DataManager* manager = dataManager.Get();
    // A pending save has not proved anything yet, so the streak ends only when the last save
    // worked and none is waiting.
    if (manager && !manager->LastSaveFailed() && !manager->SavePending()) _asked = false;
    if (!_ask) return;
    if (!popup && popupEvent) popup = popupEvent->GetPopup<PopupSaveFailed>();
    PopupSaveFailed* failed = popup.Get();
    if (!failed) {
        Platform::MissingReference(this, "popup");
        _ask = false;
        return;
    }
    if (failed->Showing()) {  // a quit that failed opened it already
        _ask = false;
        _asked = true;
        return;
    }
    // Leaves _ask set, so the next frame tries again. Without a busy function the screen counts as
    // free.
    if (busy && busy() && !(away && away())) return;
    _ask = false;
    _asked = true;
    failed->OpenAfterSave();
}

}  // namespace Ui
