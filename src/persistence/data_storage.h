#pragma once
// Save stores: a key-value dictionary per store, read from its file on first use and written back only
// when asked (the DataManager asks when the app goes to the background).
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "persistence/data_dict.h"
#include "persistence/store_value.h"
#include "platform/interface_object.h"
#include "platform/number_text.h"
#include "platform/object.h"

namespace DataManager {

class StoreFile;

// Why a store keeps its hands off its file for the rest of the run. Its values then live in memory
// only, so whatever is on disk survives the run untouched.
enum class SaveRefusal {
    None,
    InUse,       // another copy of the game holds the file's lock
    Unreadable,  // the file exists but could not be read (permissions, input-output error, not a file)
};

template <typename T>
std::string NumberForLog(T v) {
    if constexpr (std::is_floating_point_v<T>)
        return Platform::NumberText::FromDouble(static_cast<double>(v));
    else
        return std::to_string(v);
}

// What a check of a read value makes of an unsound one: why, and the value to use instead.
template <typename T>
struct Repair {
    std::string problem;
    T replacement;
};

// Nothing when lowest <= v <= highest, otherwise the nearest end.
template <typename T>
std::optional<Repair<T>> OutsideRange(T v, T lowest, T highest) {
    if (v < lowest) return Repair<T>{"is " + NumberForLog(v) + ", below " + NumberForLog(lowest), lowest};
    if (v > highest) return Repair<T>{"is " + NumberForLog(v) + ", above " + NumberForLog(highest), highest};
    return std::nullopt;
}

class IDataStorage {
  public:
    virtual ~IDataStorage() = default;
    // Writes the file when forceSave is set or something was set since the last save.
    virtual void SaveData(bool forceSave) = 0;
    // The save in two halves, for a write that must not hold up the frame. Called on the main
    // thread, it takes a copy of what is to be written and returns the write, which may run on
    // another thread and throws when the file cannot be written (then MarkUnsaved). Empty when
    // there is nothing to write. This default saves at once.
    virtual std::function<void()> PrepareSave(bool forceSave) {
        SaveData(forceSave);
        return {};
    }
    // A write from PrepareSave failed: the store counts as changed again.
    virtual void MarkUnsaved() {}
    // Makes sure the dictionary is loaded (reads the file only the first time).
    virtual void LoadData() = 0;
    // Deletes the file; the values in memory stay and are written again by the next save.
    virtual void DeleteAllData() = 0;
    // The stored value, or the default, which is then stored. A value of another type than asked, or a
    // number that is not finite, is damage of that key: it is logged, replaced by the default and the
    // store keeps its file aside before its next save. The game then goes on with the default instead
    // of failing on every read.
    template <typename T>
    T GetData(const std::string& dataKey, T defaultValue) {
        BaseDataStorage::DataDict& data = CurrentData();
        try {
            T value = data.GetData<T>(dataKey, defaultValue);
            if constexpr (std::is_floating_point_v<T>) {
                if (!std::isfinite(value)) {
                    ReplaceDamagedValue(dataKey,
                                        "Value of key \"" + dataKey + "\" is " + StoreTypeName<T>() + " " +
                                            NonFiniteText(value) + ", not a finite " + StoreTypeName<T>(),
                                        StoreValue(defaultValue));
                    return defaultValue;
                }
            }
            return value;
        } catch (const TypeMismatchException& e) {
            ReplaceDamagedValue(dataKey, e.what(), StoreValue(defaultValue));
            return defaultValue;
        }
    }
    // GetData, and then a value that check finds unsound is damage of the key as well: check returns
    // nothing for a sound value, otherwise why it is not (after "Value of key \"…\" ") and what to
    // use instead, which is logged, stored and returned, and the file is kept aside once.
    template <typename T, typename Check>
    T GetCheckedData(const std::string& dataKey, T defaultValue, Check&& check) {
        T value = GetData<T>(dataKey, defaultValue);
        if (std::optional<Repair<T>> r = check(value)) {
            ReplaceDamagedValue(dataKey, "Value of key \"" + dataKey + "\" " + r->problem,
                                StoreValue(r->replacement));
            return r->replacement;
        }
        return value;
    }
    // A number outside [lowest, highest] is damage, read as the nearest end.
    template <typename T>
    T GetDataWithin(const std::string& dataKey, T defaultValue, T lowest, T highest) {
        return GetCheckedData(dataKey, defaultValue, [&](T v) { return OutsideRange(v, lowest, highest); });
    }
    virtual void SetData(const std::string& key, StoreValue data) = 0;
    // The loaded dictionary (loading it on first access). GetData reads through it.
    virtual BaseDataStorage::DataDict& CurrentData() = 0;

    // Why the store will not write its file during this run; known once the file was first read.
    virtual SaveRefusal Refusal() { return SaveRefusal::None; }

    // A value under key could not be used (problem says which key, what was found and what was
    // expected): log it and put replacement in its place so later reads succeed.
    virtual void ReplaceDamagedValue(const std::string& key, const std::string& problem,
                                     StoreValue replacement);

  private:
    static const char* NonFiniteText(double v) {
        return std::isnan(v) ? "NaN" : v > 0 ? "+Infinity" : "-Infinity";
    }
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
    // The write holds the store's write lock: two writes of one file never overlap, whichever
    // thread runs them.
    std::function<void()> PrepareSave(bool forceSave) override;
    void MarkUnsaved() override { _dataChanged = true; }
    void LoadData() override;
    void DeleteAllData() override;
    void SetData(const std::string& key, StoreValue data) override;

    // Asks the desktop file browser to show the data folder (a development aid).
    void OpenFolderStoreData() const;

    bool DataChanged() const { return _dataChanged; }
    SaveRefusal Refusal() override { return _refusal; }

    // Logs the damaged key, stores the replacement and keeps the file aside at the next save.
    void ReplaceDamagedValue(const std::string& key, const std::string& problem,
                             StoreValue replacement) override;

  protected:
    // From now on this run never writes or deletes the file (reason says why, for the log).
    void RefuseWrites(SaveRefusal why, const std::string& reason);
    // Takes the file's lock before the first read. False when it was refused because another copy of
    // the game holds it (the store then refuses writes); a lock that cannot be made for another reason
    // lets the file be read, and the first write tries again.
    bool LockForReading(const std::string& filePath);

    // Reads the file; a missing or damaged file gives a new, empty dictionary (never null, never throws).
    virtual std::unique_ptr<BaseDataStorage::DataDict> GetDataFromFile(const std::string& filePath) = 0;
    // The file's bytes for the dictionary. Made on the main thread, where the values (and the
    // lists they share) change, so that only the bytes go to a write on another thread.
    virtual std::string EncodeData(const BaseDataStorage::DataDict& currentData) = 0;

    // For the file kinds: the lock on the store's file, taken at the first read and held for the run so a
    // second process opening the same store is refused instead of both overwriting each other.
    StoreFile& File(const std::string& filePath);
    // Remembers that the file on disk could not be read (or held a damaged value), so the next save keeps
    // a copy of it aside; once per run, so the copy stays the file as it was found.
    void MarkDamaged() { _damagedOnDisk = true; }
    // Writes bytes through the safe path: lock check, the damaged copy when keepAside is set, temp
    // file, fsync, rename. Throws on failure, leaving the old file intact.
    void WriteFileSafely(const std::string& filePath, const std::string& bytes, bool keepAside);

    std::unique_ptr<BaseDataStorage::DataDict> _currentData;
    bool _dataChanged = true;

  private:
    std::mutex _writeLock;
    std::unique_ptr<StoreFile> _file;
    // Atomic: a write on the worker gives the keeping aside back when it could not get that far.
    std::atomic<bool> _damagedOnDisk{false};
    std::atomic<bool> _keptAside{false};
    SaveRefusal _refusal = SaveRefusal::None;
    std::string _refusalReason;
    bool _refusalLogged = false;
};

class BinaryDataStorage : public AbstractDataStorage {
  protected:
    std::unique_ptr<BaseDataStorage::DataDict> GetDataFromFile(const std::string& filePath) override;
    std::string EncodeData(const BaseDataStorage::DataDict& currentData) override;
};

class JsonDataStorage : public AbstractDataStorage {
  protected:
    std::unique_ptr<BaseDataStorage::DataDict> GetDataFromFile(const std::string& filePath) override;
    std::string EncodeData(const BaseDataStorage::DataDict& currentData) override;
};

// Reads every store that was not read yet and says whether one of them will not save during this run.
// Another running copy of the game comes first: closing it is what the player can do about it.
SaveRefusal CheckStores(const std::vector<Platform::InterfaceObject<IDataStorage>>& stores);

// Forwards every call to whatever store target resolves to at that moment.
class DataStorageBridge : public Platform::DataAsset, public IDataStorage {
  public:
    Platform::InterfaceObject<IDataStorage> target;

    void SaveData(bool forceSave) override;
    std::function<void()> PrepareSave(bool forceSave) override;
    void MarkUnsaved() override;
    void LoadData() override;
    void DeleteAllData() override;
    void SetData(const std::string& key, StoreValue data) override;
    // With no target (already logged by the reference) reads see an empty, unsaved dictionary.
    BaseDataStorage::DataDict& CurrentData() override;
    SaveRefusal Refusal() override;
    void ReplaceDamagedValue(const std::string& key, const std::string& problem,
                             StoreValue replacement) override;

  private:
    BaseDataStorage::DataDict _detached;
};

}  // namespace DataManager
