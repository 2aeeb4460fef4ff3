/*
 * Saves before the app quits, and quits only if that worked. ClickQuit relies on the result of
 * SaveBeforeQuit, which saves through the DataManager and then writes the popup's own store if the
 * manager did not cover it. On failure the popup closes and raises onSaveFailed.
 */
#include "shell/popup_confirm_quit.h"

#include <exception>

#include "platform/app.h"
#include "platform/log.h"
#include "platform/wiring.h"
#include "platform/world.h"

namespace Ui {

DataManager::DataManager* FindSceneDataManager() {
    if (!Platform::World::HasCurrent()) return nullptr;
    Platform::World& world = Platform::World::Current();
    if (Platform::Scene* active = world.ActiveScene())
        if (auto* found = active->FindObjectOfType<DataManager::DataManager>(true)) return found;
    return world.PersistentScene().FindObjectOfType<DataManager::DataManager>(true);
}

bool PopupConfirmQuit::SaveBeforeQuit() {
    DataManager::IDataStorage* own = dataStorage.Value();
    DataManager::DataManager* manager = dataManager.Get();
    if (!manager) manager = FindSceneDataManager();
    bool ownSaved = false;
    bool allSaved = true;
    if (manager) {
        // Compares the store objects themselves: one that the manager lists is written by SaveAll
        // and must not be written a second time below.
        for (const auto& source : manager->dataSources)
            if (own && source.TryValue() == own) ownSaved = true;
        // The same save as going to the background: nothing changed since the last pause is lost.
        allSaved = manager->SaveAll();
    } else {
        Platform::MissingReference(this, "DataManager");
    }
    if (own && !ownSaved) {
        try {
            own->SaveData(true);
        } catch (const std::exception& e) {
            Platform::Log::Error("Save failed: {0}", e.what());
            // An exception becomes a failed save, so it keeps the app open instead of leaving the
            // click handler.
            allSaved = false;
        }
    }
    return allSaved;
}

void PopupConfirmQuit::ClickQuit() {
    if (SaveBeforeQuit()) {
        Platform::Application::Quit();
        return;
    }
    Platform::Log::Error("Progress could not be saved; not quitting");
    Close();
    onSaveFailed.Invoke();
}

}  // namespace Ui
