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
    // The pause save: every store is attempted even when an earlier one fails to write. True
    // when every store was written.
    bool SaveAll();
    // Whether the last save left a store unwritten (false before the first save).
    bool LastSaveFailed() const { return _lastSaveFailed; }
    // CheckStores of the listed stores.
    SaveRefusal CheckStores() { return ::DataManager::CheckStores(dataSources); }

  private:
    bool _lastSaveFailed = false;
};

}  // namespace DataManager
