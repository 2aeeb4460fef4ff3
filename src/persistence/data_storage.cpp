/*
 * Loads a store's dictionary from disk on first access, hands it out for reads and changes, and
 * turns it back into bytes for a locked file write. Everything passes through CurrentData, whose
 * first call runs the format's GetDataFromFile; that read also settles whether the store refuses
 * writes and whether the file counts as damaged. Saving therefore loads first, then encodes on the
 * calling thread, and leaves only the returned function to touch the disk. The binary and JSON
 * kinds supply just the decoding and encoding, while the bridge passes calls on to another store.
 */
#include "persistence/data_storage.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "persistence/json_store_format.h"
#include "persistence/nrbf.h"
#include "persistence/store_file.h"
#include "platform/files.h"
#include "platform/log.h"

namespace DataManager {

using BaseDataStorage::DataDict;
using Platform::Log;

// Goes straight to the dictionary and sets no change or damage flag, since this interface holds
// none. The bridge falls back on it when it has no target.
void IDataStorage::ReplaceDamagedValue(const std::string& key, const std::string& problem,
                                       StoreValue replacement) {
    Log::Error("Damaged save value: {0}; using the default", problem);
    CurrentData().SetData(key, std::move(replacement));
}

// Both are defined here rather than in the header, where StoreFile is only declared: destroying
// the unique_ptr to it needs the complete type.
AbstractDataStorage::AbstractDataStorage() = default;
AbstractDataStorage::~AbstractDataStorage() = default;

std::string AbstractDataStorage::DataPath() const {
    return Platform::Files::Combine(Platform::Files::PersistentDataPath(), fileName);
}

DataDict& AbstractDataStorage::CurrentData() {
    // A null pointer means "not read yet", so the file is read once and later calls return the
    // same dictionary.
    if (!_currentData) _currentData = GetDataFromFile(DataPath());
    if (!_currentData)
        _currentData = std::make_unique<DataDict>();  // a reader broke its promise; stay usable
    return *_currentData;
}

void AbstractDataStorage::SaveData(bool forceSave) {
    std::function<void()> write = PrepareSave(forceSave);
    if (!write) return;
    try {
        write();
    } catch (...) {
        // PrepareSave has already cleared the flag by the time the write runs, so a failure has to
        // set it again here.
        _dataChanged = true;  // nothing is logged as saved; the next save writes again
        throw;
    }
}

std::function<void()> AbstractDataStorage::PrepareSave(bool forceSave) {
    // The flag starts out true, so even an unforced first save writes.
    if (!forceSave && !_dataChanged) return {};
    const std::string path = DataPath();
    CurrentData();  // a refusal is only known once the file was read
    if (_refusal != SaveRefusal::None) {
        // Writing now would put this run's defaults over progress we never saw. The change flag stays
        // set: this run's changes were not saved.
        if (!_refusalLogged)
            Log::Error("Store {0} does not save {1} during this run: {2}", Name(), path, _refusalReason);
        _refusalLogged = true;
        return {};
    }
    // Encoding comes before any flag changes: if it throws, the store still counts as changed and
    // the damaged file is still due to be kept aside.
    std::string bytes = EncodeData(CurrentData());
    // The damaged file is kept aside once, by the first write after it was found.
    const bool keepAside = _damagedOnDisk && !_keptAside;
    // The flags are claimed now, not inside the write, so a second save prepared before this write
    // runs does not copy the file aside as well.
    if (keepAside) {
        _damagedOnDisk = false;
        _keptAside = true;
    }
    // Cleared before the write runs, so a SetData made while a worker is still writing marks the
    // store changed again and the next save picks it up.
    _dataChanged = false;
    // The function owns its path and bytes but only points at the store, which must outlive it.
    return [this, path, bytes = std::move(bytes), keepAside] {
        std::lock_guard lock(_writeLock);
        WriteFileSafely(path, bytes, keepAside);  // throws on failure, leaving the old file intact
        Log::Info("Saved Data:{0}", path);
    };
}

void AbstractDataStorage::LoadData() {
    Log::Error("Call Load Data");
    CurrentData();
    if (!_currentData) Log::Error("Call Loaded Current Data But It null!");
}

void AbstractDataStorage::DeleteAllData() {
    const std::string path = DataPath();
    // Reading first makes a refusal known and brings the values into memory before their file
    // goes.
    CurrentData();
    if (_refusal != SaveRefusal::None) {
        Log::Error("Store {0} does not delete {1} during this run: {2}", Name(), path, _refusalReason);
        return;
    }
    Log::Error("Deleted All Data From {0}", path);
    std::error_code ec;
    // With an error code, remove does not throw on a file system error, and a file that is already
    // missing is not reported as one.
    std::filesystem::remove(path, ec);
    if (ec) Log::Error("Cannot delete {0}: {1}", path, ec.message());
}

void AbstractDataStorage::SetData(const std::string& key, StoreValue data) {
    CurrentData().SetData(key, std::move(data));
    _dataChanged = true;
}

void AbstractDataStorage::ReplaceDamagedValue(const std::string& key, const std::string& problem,
                                              StoreValue replacement) {
    Log::Error("Damaged value in save file {0}: {1}; using the default", DataPath(), problem);
    CurrentData().SetData(key, std::move(replacement));
    _dataChanged = true;
    MarkDamaged();
}

void AbstractDataStorage::RefuseWrites(SaveRefusal why, const std::string& reason) {
    // The first reason stands, and nothing sets it back to None.
    if (_refusal != SaveRefusal::None) return;
    _refusal = why;
    _refusalReason = reason;
    Log::Error("Save file {0} will not be written during this run: {1}", DataPath(), reason);
}

bool AbstractDataStorage::LockForReading(const std::string& filePath) {
    StoreFile& file = File(filePath);
    if (file.Acquire()) return true;
    Log::Error("{0}", file.LastError());
    if (file.InUseElsewhere()) {
        RefuseWrites(SaveRefusal::InUse, file.LastError());
        return false;
    }
    return true;  // reading is safe without the lock; no write happens without it
}

void AbstractDataStorage::OpenFolderStoreData() const {
    const std::string dir = Platform::Files::PersistentDataPath();
    Log::Info("Data folder: {0}", dir);
    // The trailing & runs the browser in the background, so the call does not wait for it to
    // close.
    const std::string command = "xdg-open '" + dir + "' >/dev/null 2>&1 &";
    // A single quote in the path would end the shell quoting early, so this is tested first and no
    // command is run for such a path.
    if (dir.find('\'') == std::string::npos && std::system(command.c_str()) != 0)
        Log::Warning("Cannot open the data folder {0}", dir);
}

StoreFile& AbstractDataStorage::File(const std::string& filePath) {
    // A changed fileName gives another path, and the lock object is then replaced by one for the
    // new file.
    if (!_file || _file->Path() != filePath) _file = std::make_unique<StoreFile>(filePath);
    return *_file;
}

void AbstractDataStorage::WriteFileSafely(const std::string& filePath, const std::string& bytes,
                                          bool keepAside) {
    if (!File(filePath).Acquire()) {
        if (keepAside) {  // nothing was kept aside, nothing overwritten: the next write does it
            _keptAside = false;
            _damagedOnDisk = true;
        }
        throw std::runtime_error(File(filePath).LastError());
    }
    if (keepAside) {
        // The file we could not read may still be worth rescuing by hand: keep it aside once.
        const std::string kept = filePath + ".damaged";
        std::error_code ec;
        // Must come before the write below, which replaces the file. A copy left by an earlier run
        // is overwritten, and a failed copy is logged without stopping the save.
        std::filesystem::copy_file(filePath, kept, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
            Log::Error("Cannot keep damaged save file as {0}: {1}", kept, ec.message());
        else
            Log::Warning("Kept damaged save file as {0}", kept);
    }
    WriteFileAtomically(filePath, bytes);
}

// ---- binary ----

std::unique_ptr<DataDict> BinaryDataStorage::GetDataFromFile(const std::string& filePath) {
    // Only content that could not be decoded passes damaged as true; a refused lock, a failed read
    // or an absent file gives the empty dictionary without marking anything.
    auto fallback = [&](const std::string& why, bool damaged) {
        if (damaged) {
            MarkDamaged();
            Log::Warning("Cannot read save file {0}: {1}", filePath, why);
        }
        Log::Info("Loaded Default Data!");
        return std::make_unique<DataDict>();
    };
    if (!LockForReading(filePath)) return fallback("", false);
    std::optional<std::string> bytes;
    try {
        bytes = ReadWholeFile(filePath);
    } catch (const std::exception& e) {
        // A failed read says nothing about the content, so the file is left alone for the run
        // instead of being treated as damaged.
        RefuseWrites(SaveRefusal::Unreadable, e.what());
        return fallback("", false);
    }
    // An empty file counts as a new store here, the same as a missing one.
    if (!bytes || bytes->empty()) return fallback("no file yet", false);
    auto result = Nrbf::Read({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    if (!result.data) return fallback(result.error, true);
    Log::Info("Loaded Data:{0}", filePath);
    return std::make_unique<DataDict>(std::move(*result.data));
}

std::string BinaryDataStorage::EncodeData(const DataDict& currentData) {
    const auto bytes = Nrbf::Write(currentData);
    // Built from the iterator range, so zero bytes inside the data are kept.
    return std::string(bytes.begin(), bytes.end());
}

// ---- JSON ----

std::unique_ptr<DataDict> JsonDataStorage::GetDataFromFile(const std::string& filePath) {
    if (!LockForReading(filePath)) {
        Log::Info("Json Loaded Default Data!");
        return std::make_unique<DataDict>();
    }
    std::optional<std::string> text;
    try {
        text = ReadWholeFile(filePath);
    } catch (const std::exception& e) {
        RefuseWrites(SaveRefusal::Unreadable, e.what());
        Log::Info("Json Loaded Default Data!");
        return std::make_unique<DataDict>();
    }
    // Only a missing file is taken as new; an empty one still goes to the JSON reader, which
    // decides.
    if (!text) {
        Log::Info("Json Loaded Default Data!");
        return std::make_unique<DataDict>();
    }
    auto result = JsonStoreFormat::Read(*text);
    if (!result.data) {
        MarkDamaged();
        Log::Warning("Cannot read save file {0}: {1}", filePath, result.error);
        Log::Info("Json Loaded Default Data!");
        return std::make_unique<DataDict>();
    }
    Log::Info("Json Loaded Data:{0}", filePath);
    return std::make_unique<DataDict>(std::move(*result.data));
}

std::string JsonDataStorage::EncodeData(const DataDict& currentData) {
    // The mark leads the file, and GetDataFromFile hands the text to the reader without stripping
    // it.
    return std::string(JsonStoreFormat::kByteOrderMark) + JsonStoreFormat::Write(currentData);
}

SaveRefusal CheckStores(const std::vector<Platform::InterfaceObject<IDataStorage>>& stores) {
    SaveRefusal worst = SaveRefusal::None;
    for (const auto& source : stores) {
        IDataStorage* store = source.Value();
        if (!store) continue;
        store->CurrentData();
        const SaveRefusal r = store->Refusal();
        // InUse always wins, while Unreadable only replaces None: stores giving Unreadable, InUse,
        // Unreadable end as InUse. The loop does not stop early, so each store that resolves gets
        // loaded.
        if (r == SaveRefusal::InUse || (r == SaveRefusal::Unreadable && worst == SaveRefusal::None))
            worst = r;
    }
    return worst;
}

// ---- bridge ----

void DataStorageBridge::SaveData(bool forceSave) {
    if (IDataStorage* t = target.Value()) t->SaveData(forceSave);
}
std::function<void()> DataStorageBridge::PrepareSave(bool forceSave) {
    if (IDataStorage* t = target.Value()) return t->PrepareSave(forceSave);
    // An empty function tells the caller there is nothing to write, so a bridge without a target
    // adds no write to the save.
    return {};
}
void DataStorageBridge::MarkUnsaved() {
    if (IDataStorage* t = target.Value()) t->MarkUnsaved();
}
void DataStorageBridge::LoadData() {
    if (IDataStorage* t = target.Value()) t->LoadData();
}
void DataStorageBridge::DeleteAllData() {
    if (IDataStorage* t = target.Value()) t->DeleteAllData();
}
void DataStorageBridge::SetData(const std::string& key, StoreValue data) {
    if (IDataStorage* t = target.Value()) t->SetData(key, std::move(data));
}
SaveRefusal DataStorageBridge::Refusal() {
    if (IDataStorage* t = target.Value()) return t->Refusal();
    // Without a target there is no refusal, so the bridge does not make a save count as failed.
    return SaveRefusal::None;
}
void DataStorageBridge::ReplaceDamagedValue(const std::string& key, const std::string& problem,
                                            StoreValue replacement) {
    if (IDataStorage* t = target.Value())
        t->ReplaceDamagedValue(key, problem, std::move(replacement));
    else
        IDataStorage::ReplaceDamagedValue(key, problem, std::move(replacement));
}
DataDict& DataStorageBridge::CurrentData() {
    if (IDataStorage* t = target.Value()) return t->CurrentData();
    // Defaults stored by GetData land in this member, so they can be read back but reach no file.
    return _detached;
}

}  // namespace DataManager
