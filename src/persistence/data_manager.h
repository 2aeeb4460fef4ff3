#pragma once
// Saves every listed store: when the app goes to the background, at the save points the scene
// wires (a level's end), and soon after anything the player would hate to lose (a purchase, a
// hatch, a reward) through RequestSave.
#include <future>
#include <string>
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
    // Raised first, before the saves of SaveAll only (a pause, a level's end, the quit), not
    // before one asked for with RequestSave: what is still in flight (coins, the farm's drops)
    // is paid here, which must not happen under the player's fingers after every purchase.
    Platform::EventSlot<> callBackBeforeFullSave;
    // Raised on the main thread after a save could not write a store, with the reason. A store
    // that refuses this run's writes (another copy holds it, its file could not be read) does not
    // raise it: the player was told at the start and nothing new went wrong.
    Platform::Event<std::string> onSaveFailed;
    // Saved in this order; an entry that resolves to nothing is skipped.
    std::vector<Platform::InterfaceObject<IDataStorage>> dataSources;
    // Seconds a save asked for with RequestSave waits, so a burst of purchases is one write.
    float saveSoonDelay = 1.0f;
    // The save asked for with RequestSave writes its files on a worker thread: flushing a file
    // to disk can take longer than a frame. Off, it writes in the frame it is due, which keeps
    // fixed-step runs (tests, tools, autoplay) the same from run to run.
    bool writeOffThread = false;

    void OnApplicationPause(bool paused) override;
    void OnEnable() override;
    void Update() override;
    // A write on its worker is looked at every frame; a save asked for is due at its time.
    double UpdateDueIn() const override;
    void OnDisable() override;
    void OnDestroy() override;

    // The pause save: every store is attempted even when an earlier one fails to write. True
    // when every store was written. A write still running from RequestSave is waited for first
    // and a save still waiting is done by this one.
    bool SaveAll();
    // Saves every store within saveSoonDelay seconds of game frames; asking again while one
    // waits does not push it back, so steady asking still saves.
    void RequestSave();
    // A RequestSave waiting for its time, or its write not finished yet.
    bool SavePending() const { return _saveDue || _writing.future.valid(); }
    // Waits for a write running on the worker and reports its outcome (tests, the quit).
    void FinishPendingWrite();
    // Whether the last save left a store unwritten (false before the first save).
    bool LastSaveFailed() const { return _lastSaveFailed; }
    // CheckStores of the listed stores.
    SaveRefusal CheckStores() { return ::DataManager::CheckStores(dataSources); }

    // The enabled DataManager of the loaded scenes, for the places that ask for a save without
    // being wired to one; null when there is none.
    static DataManager* Current();
    // RequestSave on Current(), when there is one.
    static void SaveSoon();

  private:
    struct Outcome {
        bool allSaved = true;
        std::vector<std::string> errors;  // one per store that could not be written
        std::vector<IDataStorage*> unsaved;
    };
    bool SaveNow(bool full);
    void StartSave();
    void Report(const Outcome& outcome);

    bool _lastSaveFailed = false;
    bool _saveDue = false;
    float _dueIn = 0;
    // A copy made from a template starts with no write of its own.
    struct Writing {
        std::future<Outcome> future;
        Writing() = default;
        Writing(const Writing&) {}
        Writing& operator=(const Writing&) { return *this; }
    };
    Writing _writing;
};

}  // namespace DataManager
