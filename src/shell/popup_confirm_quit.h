#pragma once
// The quit confirmation, which saves everything before the app quits.
#include "persistence/data_manager.h"
#include "persistence/data_storage.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/popup.h"

namespace Ui {

// Confirms quitting. Before the app quits it saves as going to the background does: the
// save hook of the DataManager, then every listed store, and its own store too when it is not
// among them (each store once), so nothing changed since the last pause is lost. When a store
// cannot be written it does not quit: it closes and raises onSaveFailed instead.
class PopupConfirmQuit : public Popup {
    TM_COMPONENT(PopupConfirmQuit)
  public:
    Platform::InterfaceObject<DataManager::IDataStorage> dataStorage;
    // The scene's DataManager; found in the loaded scenes when not wired.
    Platform::Ref<DataManager::DataManager> dataManager;
    // Wired to open the save-failed popup.
    Platform::EventSlot<> onSaveFailed;

    void ClickQuit();
    // The save of ClickQuit without the quit: true when every store was written.
    bool SaveBeforeQuit();
};

// The scene's DataManager, for the popups that were not wired to one: the active scene's, else
// the one kept across scene loads.
DataManager::DataManager* FindSceneDataManager();

}  // namespace Ui
