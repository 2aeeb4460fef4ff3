#include "persistence/data_manager.h"

#include <exception>

#include "platform/log.h"

namespace DataManager {

void DataManager::OnApplicationPause(bool paused) {
    if (paused) SaveAll();
}

bool DataManager::SaveAll() {
    callBackBeforeSaveData.Invoke();
    bool allSaved = true;
    for (const auto& source : dataSources) {
        IDataStorage* store = source.Value();
        if (!store) continue;
        try {
            store->SaveData(true);
            // A store that may not write this run (another copy holds it, or its file could
            // not be read) has not saved the player's progress either.
            if (store->Refusal() != SaveRefusal::None) allSaved = false;
        } catch (const std::exception& e) {
            // One store that cannot be written must not cost the player the others.
            Platform::Log::Error("Save failed: {0}", e.what());
            allSaved = false;
        }
    }
    _lastSaveFailed = !allSaved;
    return allSaved;
}

}  // namespace DataManager
