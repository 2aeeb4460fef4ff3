#include "shell/popup_save_failed.h"

#include "platform/app.h"
#include "platform/log.h"
#include "platform/wiring.h"

namespace Ui {

void PopupSaveFailed::OpenAfterQuit() {
    _afterQuit = true;
    Open();
}

void PopupSaveFailed::OpenAfterSave() {
    _afterQuit = false;
    Open();
}

void PopupSaveFailed::ClickRetry() {
    Close();
    if (!_afterQuit) {
        DataManager::DataManager* manager = dataManager.Get();
        if (!manager) manager = FindSceneDataManager();
        if (!manager) {
            Platform::MissingReference(this, "DataManager");
            return;
        }
        // The player asked: a failure again is told at once (the toast comes with it).
        if (manager->SaveAll())
            Platform::Log::Warning("Progress saved again after a failed save");
        else
            OpenAfterSave();
        return;
    }
    if (PopupConfirmQuit* quit = confirmQuit.Get()) {
        quit->ClickQuit();  // opens this popup again when the save still fails
    } else {
        Platform::MissingReference(this, "confirmQuit");
        Open();
    }
}

void PopupSaveFailed::ClickQuitAnyway() {
    Platform::Log::Warning("Quitting without saving the progress");
    Close();
    Platform::Application::Quit();
}

}  // namespace Ui
