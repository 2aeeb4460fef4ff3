#pragma once
// Save stores: a key-value dictionary per store, read from its file on first use and written back only
// when asked (the DataManager asks when the app goes to the background).
#include <memory>
#include <string>

#include "persistence/data_dict.h"
#include "persistence/store_value.h"
#include "platform/interface_object.h"
#include "platform/object.h"

namespace DataManager {

class StoreFile;

class IDataStorage {
  public:
    virtual ~IDataStorage() = default;
    // Writes the file when forceSave is set or something was set since the last save.
    virtual void SaveData(bool forceSave) = 0;
    // Makes sure the dictionary is loaded (reads the file only the first time).
    virtual void LoadData() = 0;
    // Deletes the file; the values in memory stay and are written again by the next save.
    virtual void DeleteAllData() = 0;
    // The stored value, or the default, which is then stored. A value stored with another type throws
    // TypeMismatchException and stays as it is.
    template <typename T>
    T GetData(const std::string& dataKey, T defaultValue) {
        return CurrentData().GetData<T>(dataKey, std::move(defaultValue));
    }
    virtual void SetData(const std::string& key, StoreValue data) = 0;
    // The loaded dictionary (loading it on first access). GetData reads through it.
    virtual BaseDataStorage::DataDict& CurrentData() = 0;
};

class AbstractDataStorage : public Platform::DataAsset, public IDataStorage {
  public:
    AbstractDataStorage();
    ~AbstractDataStorage() override;

    std::string fileName;

    BaseDataStorage::DataDict& CurrentData() override;
    // The persistent data folder joined with fileName.
    std::string DataPath() const;

    // Throws when the file cannot be written; the store then still counts as changed.
    void SaveData(bool forceSave) override;
    void LoadData() override;
    void DeleteAllData() override;
    void SetData(const std::string& key, StoreValue data) override;

    // Asks the desktop file browser to show the data folder (a development aid).
    void OpenFolderStoreData() const;

    bool DataChanged() const { return _dataChanged; }

  protected:
    // Reads the file; a missing or damaged file gives a new, empty dictionary (never null, never throws).
    virtual std::unique_ptr<BaseDataStorage::DataDict> GetDataFromFile(const std::string& filePath) = 0;
    // Replaces the file's content with the dictionary; throws on failure, leaving the old file intact.
    virtual void WriteAllDataToFile(const std::string& filePath,
                                    const BaseDataStorage::DataDict& currentData) = 0;

    // For the file kinds: the lock on the store's file, taken at the first read and held for the run so a
    // second process opening the same store is refused instead of both overwriting each other.
    StoreFile& File(const std::string& filePath);
    // Remembers that the file on disk could not be read, so the first save keeps a copy of it aside.
    void MarkDamaged() { _damagedOnDisk = true; }
    // Writes bytes through the safe path: damaged copy (once), lock check, temp file, fsync, rename.
    void WriteFileSafely(const std::string& filePath, const std::string& bytes);

    std::unique_ptr<BaseDataStorage::DataDict> _currentData;
    bool _dataChanged = true;

  private:
    std::unique_ptr<StoreFile> _file;
    bool _damagedOnDisk = false;
};

class BinaryDataStorage : public AbstractDataStorage {
  protected:
    std::unique_ptr<BaseDataStorage::DataDict> GetDataFromFile(const std::string& filePath) override;
    void WriteAllDataToFile(const std::string& filePath,
                            const BaseDataStorage::DataDict& currentData) override;
};

class JsonDataStorage : public AbstractDataStorage {
  protected:
    std::unique_ptr<BaseDataStorage::DataDict> GetDataFromFile(const std::string& filePath) override;
    void WriteAllDataToFile(const std::string& filePath,
                            const BaseDataStorage::DataDict& currentData) override;
};

// Forwards every call to whatever store target resolves to at that moment.
class DataStorageBridge : public Platform::DataAsset, public IDataStorage {
  public:
    Platform::InterfaceObject<IDataStorage> target;

    void SaveData(bool forceSave) override;
    void LoadData() override;
    void DeleteAllData() override;
    void SetData(const std::string& key, StoreValue data) override;
    // With no target (already logged by the reference) reads see an empty, unsaved dictionary.
    BaseDataStorage::DataDict& CurrentData() override;

  private:
    BaseDataStorage::DataDict _detached;
};

}  // namespace DataManager
