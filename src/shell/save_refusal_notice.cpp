/*
 * Checks the scene's stores at the start and, if one refuses to save, logs a warning and shows the
 * toast that fits the reason.
 */
#include "shell/save_refusal_notice.h"

#include "platform/log.h"
#include "platform/wiring.h"

namespace Ui {

void SaveRefusalNotice::Start() {
    const DataManager::SaveRefusal refusal = DataManager::CheckStores(stores);
    if (refusal == DataManager::SaveRefusal::None) return;
    const bool inUse = refusal == DataManager::SaveRefusal::InUse;
    Platform::Log::Warning(
        inUse ? "The game is already open; this copy does not save its progress"
              : "Saved progress could not be read; this copy leaves it as it is and does not save");
    // The warning is logged before the assets are looked up, so a missing text or toast still
    // leaves a trace.
    Localization::TextLocalizeData* text = (inUse ? alreadyOpen : cannotRead).Get();
    ToastEvent* toasts = toastEvent.Get();
    if (!text || !toasts) {
        Platform::MissingReference(this, !text ? "text" : "toastEvent");
        return;
    }
    toasts->InvokeEventShowToast(text->Text());
}

}  // namespace Ui
