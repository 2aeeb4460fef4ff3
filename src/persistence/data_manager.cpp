#include "persistence/data_manager.h"

#include <exception>

#include "platform/log.h"

namespace DataManager {

void DataManager::OnApplicationPause(bool paused) {
    if (paused) SaveAll();
}

void DataManager::SaveAll() {
    callBackBeforeSaveData.Invoke();
    for (const auto& source : dataSources) {
        IDataStorage* store = source.Value();
        if (!store) continue;
        try {
            store->SaveData(true);
        } catch (const std::exception& e) {
            // One store that cannot be written must not cost the player the others.
            Platform::Log::Error("Save failed: {0}", e.what());
        }
    }
}

}  // namespace DataManager
