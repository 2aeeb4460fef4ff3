/*
 * Raises EventShowToast with a ready message or with the rewardNotReady entry's text; both paths
 * check for subscribers first, so an unset entry is reported only while something listens.
 */
#include "shell/toast.h"

#include "platform/log.h"
#include "platform/wiring.h"

namespace Ui {

void ToastEvent::InvokeEventShowToast(const std::string& message) {
    if (EventShowToast.HasSubscribers()) EventShowToast.Invoke(message);
}

void ToastEvent::InvokeEventShowToastRewardNotReady() {
    if (!EventShowToast.HasSubscribers()) return;
    Localization::TextLocalizeData* text = rewardNotReady.Get();
    if (!text) {
        Platform::MissingReference(nullptr, "rewardNotReady");
        return;
    }
    EventShowToast.Invoke(text->Text());
}

}  // namespace Ui
