#pragma once
// A save store kept in memory: what a test writes stays in `data`, and the store counts the writes
// and the saves that had something to save.
#include <string>

#include "persistence/data_dict.h"
#include "persistence/data_storage.h"
#include "platform/object.h"

namespace TestSupport {

class MemoryStore : public Platform::DataAsset, public DataManager::IDataStorage {
  public:
    void SaveData(bool forceSave) override {
        if (forceSave || dataChanged) ++saves;
        dataChanged = false;
    }
    void LoadData() override {}
    void DeleteAllData() override {}
    DataManager::BaseDataStorage::DataDict& CurrentData() override { return data; }
    void SetData(const std::string& key, DataManager::StoreValue value) override {
        data.SetData(key, std::move(value));
        dataChanged = true;
        ++writes;
    }

    DataManager::BaseDataStorage::DataDict data;
    bool dataChanged = false;
    int writes = 0;
    int saves = 0;
};

}  // namespace TestSupport
