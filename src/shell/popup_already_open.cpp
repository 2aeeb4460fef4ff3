/*
 * Ends the app on the player's click, with no save first.
 */
#include "shell/popup_already_open.h"

#include "platform/app.h"

namespace Ui {

void PopupAlreadyOpen::ClickQuit() {
    Platform::Application::Quit();
}

}  // namespace Ui
