#include "persistence/data_manager.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include "platform/log.h"
#include "platform/threads.h"
#include "platform/time.h"

namespace DataManager {

namespace {
// The enabled managers, latest last: a scene that replaces another takes over the requests.
std::vector<DataManager*>& Registry() {
    static std::vector<DataManager*> managers;
    return managers;
}

void Forget(DataManager* manager) {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), manager), all.end());
}
}  // namespace

DataManager* DataManager::Current() {
    auto& all = Registry();
    return all.empty() ? nullptr : all.back();
}

void DataManager::SaveSoon() {
    if (DataManager* manager = Current()) manager->RequestSave();
}

void DataManager::OnApplicationPause(bool paused) {
    if (paused) SaveAll();
}

void DataManager::RequestSave() {
    if (_saveDue) return;
    _saveDue = true;
    _dueIn = saveSoonDelay;
}

void DataManager::OnEnable() {
    auto& all = Registry();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

double DataManager::UpdateDueIn() const {
    if (_writing.future.valid()) return 0;
    return _saveDue ? std::max(0.0, static_cast<double>(_dueIn)) : kNotDue;
}

void DataManager::Update() {
    if (_writing.future.valid() &&
        _writing.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        FinishPendingWrite();
    if (!_saveDue) return;
    _dueIn -= Platform::Time::UnscaledDeltaTime();
    // One write at a time per store: a save that comes due while the last one still writes
    // waits for it (its values are taken when it starts, so it loses nothing by waiting).
    if (_dueIn > 0 || _writing.future.valid()) return;
    StartSave();
}

void DataManager::OnDisable() {
    Forget(this);
}

void DataManager::OnDestroy() {
    Forget(this);
    // The stores outlive the scene; their writes must not outlive the manager that reports them.
    FinishPendingWrite();
}

void DataManager::StartSave() {
    _saveDue = false;
    if (!writeOffThread) {
        SaveNow(false);
        return;
    }
    callBackBeforeSaveData.Invoke();
    // The values are copied here, on the main thread where they change; only the copies go to
    // the worker, so the game may go on changing them while the files are written.
    std::vector<std::pair<IDataStorage*, std::function<void()>>> writes;
    Outcome prepared;
    for (const auto& source : dataSources) {
        IDataStorage* store = source.Value();
        if (!store) continue;
        try {
            if (auto write = store->PrepareSave(true)) writes.emplace_back(store, std::move(write));
            if (store->Refusal() != SaveRefusal::None) prepared.allSaved = false;
        } catch (const std::exception& e) {
            prepared.allSaved = false;
            prepared.errors.emplace_back(e.what());
            prepared.unsaved.push_back(store);
        }
    }
    auto writeAll = [writes = std::move(writes), prepared]() mutable {
        Outcome outcome = std::move(prepared);
        for (auto& [store, write] : writes) {
            try {
                write();
            } catch (const std::exception& e) {
                outcome.allSaved = false;
                outcome.errors.emplace_back(e.what());
                outcome.unsaved.push_back(store);
            }
        }
        return outcome;
    };
    if constexpr (Platform::Threads::kAvailable) {
        _writing.future = std::async(std::launch::async, std::move(writeAll));
    } else {
        // No thread to write on: the files are written now, and the outcome waits to be
        // reported where a worker's would be.
        std::promise<Outcome> done;
        done.set_value(writeAll());
        _writing.future = done.get_future();
    }
}

void DataManager::FinishPendingWrite() {
    if (!_writing.future.valid()) return;
    const Outcome outcome = _writing.future.get();
    Report(outcome);
}

void DataManager::Report(const Outcome& outcome) {
    for (IDataStorage* store : outcome.unsaved) store->MarkUnsaved();
    for (const std::string& error : outcome.errors) Platform::Log::Error("Save failed: {0}", error);
    if (!outcome.errors.empty())
        Platform::Log::Warning("The progress is kept in memory; the next save tries again");
    _lastSaveFailed = !outcome.allSaved;
    if (!outcome.errors.empty()) onSaveFailed.Invoke(outcome.errors.front());
}

bool DataManager::SaveAll() {
    return SaveNow(true);
}

bool DataManager::SaveNow(bool full) {
    FinishPendingWrite();
    _saveDue = false;  // this save covers it
    if (full) callBackBeforeFullSave.Invoke();
    callBackBeforeSaveData.Invoke();
    Outcome outcome;
    for (const auto& source : dataSources) {
        IDataStorage* store = source.Value();
        if (!store) continue;
        try {
            store->SaveData(true);
            // A store that may not write this run (another copy holds it, or its file could
            // not be read) has not saved the player's progress either.
            if (store->Refusal() != SaveRefusal::None) outcome.allSaved = false;
        } catch (const std::exception& e) {
            // One store that cannot be written must not cost the player the others.
            outcome.allSaved = false;
            outcome.errors.emplace_back(e.what());
        }
    }
    Report(outcome);
    return outcome.allSaved;
}

}  // namespace DataManager
