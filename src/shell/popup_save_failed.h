#pragma once
// The popup that says the progress could not be saved.
#include "persistence/data_manager.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/popup.h"
#include "shell/popup_confirm_quit.h"

namespace Ui {

// Says that the progress could not be saved. Opened by a quit, Retry saves again and quits once
// that works; opened by a save during play, Retry saves again and the game goes on (a save that
// still fails says so again). Quitting anyway is the player's explicit choice; otherwise the
// game goes on.
class PopupSaveFailed : public Popup {
    TM_COMPONENT(PopupSaveFailed)
  public:
    Platform::Ref<PopupConfirmQuit> confirmQuit;
    // The scene's DataManager; found in the loaded scenes when not wired.
    Platform::Ref<DataManager::DataManager> dataManager;

    void OpenAfterQuit();
    void OpenAfterSave();
    bool AfterQuit() const { return _afterQuit; }
    void ClickRetry();
    void ClickQuitAnyway();

  private:
    bool _afterQuit = true;
};

}  // namespace Ui
