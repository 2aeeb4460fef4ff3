#pragma once
// Saves every listed store when the app goes to the background.
#include <vector>

#include "persistence/data_storage.h"
#include "platform/event.h"
#include "platform/object.h"

namespace DataManager {

class DataManager : public Platform::Component {
    TM_COMPONENT(DataManager)
  public:
    // Raised just before the stores are saved; listeners push state into the stores here.
    Platform::EventSlot<> callBackBeforeSaveData;
    // Saved in this order; an entry that resolves to nothing is skipped.
    std::vector<Platform::InterfaceObject<IDataStorage>> dataSources;

    void OnApplicationPause(bool paused) override;
    // The pause save: every store is attempted even when an earlier one fails to write.
    void SaveAll();
    // CheckStores of the listed stores.
    SaveRefusal CheckStores() { return ::DataManager::CheckStores(dataSources); }
};

}  // namespace DataManager
