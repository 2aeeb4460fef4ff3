/*
 * Connects the ToastEvent asset to the ToastView from OnEnable to OnDisable; the view is looked up
 * at each message, so a toast raised while it is unset is dropped silently.
 */
#include "shell/toast_controller.h"

#include <string>

#include "platform/wiring.h"

namespace Ui {

void ToastController::OnEnable() {
    _subscription.Reset();
    ToastEvent* access = toastEvent.Get();
    if (!access) {
        Platform::MissingReference(this, "toastEvent");
        return;
    }
    _subscription = access->EventShowToast.SubscribeScoped(this, [this](std::string message) {
        if (ToastView* view = toastView.Get()) view->ShowToast(message);
    });
}

void ToastController::OnDisable() {
    _subscription.Reset();
}

}  // namespace Ui
