#pragma once
// A save store kept in memory, and a world with one such store, for the tests of saved values and
// the views built on them.

#include <string>

#include "persistence/data_dict.h"
#include "persistence/data_storage.h"
#include "platform/object.h"
#include "support/test_world.h"

namespace SavedValueTesting {

class MemoryStorage : public Platform::DataAsset, public DataManager::IDataStorage {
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

class SavedValueTest : public TestSupport::WorldTest {
  protected:
    SavedValueTest() { store = Platform::Assets::Create<MemoryStorage>("Store"); }

    template <typename Saved>
    Saved* MakeSaved(const std::string& key, typename Saved::ValueType defaultValue = {}) {
        auto* saved = Platform::Assets::Create<Saved>(key + "Asset");
        saved->sourceData = store;
        saved->dataKey = key;
        saved->defaultValue = defaultValue;
        return saved;
    }

    MemoryStorage* store = nullptr;
};

}  // namespace SavedValueTesting
