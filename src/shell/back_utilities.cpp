/*
 * Turns a back key press into the quit question; with no popupEvent set, nothing holds it back.
 */
#include "shell/back_utilities.h"

#include "platform/input.h"

namespace Shell {

void BackUtilities::Update() {
    if (!Platform::Input::GetKeyDown(Platform::Key::Back)) return;
    if (const Ui::PopupEvent* popups = popupEvent.Get(); popups && popups->TakesBackKey()) return;
    showPopupConfirmQuit.Invoke();
}

}  // namespace Shell
