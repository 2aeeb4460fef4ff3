// The DataManager's saves: a failed write is reported (and a store that refuses this run is not),
// the save asked for with RequestSave comes once after its delay, and written off the frame it
// never overlaps another write of the same store.
#include "persistence/data_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <thread>

#include "persistence/nrbf.h"
#include "persistence/store_file.h"
#include "platform/files.h"
#include "support/test_world.h"

using namespace DataManager;
namespace fs = std::filesystem;

namespace {

// A store whose writes are counted, can fail, and can be held until the test lets them go.
class FakeStore : public Platform::DataAsset, public IDataStorage {
  public:
    std::atomic<int> writes{0};
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<bool> fail{false};
    std::shared_future<void> gate;  // when set, a write waits for it
    SaveRefusal refusal = SaveRefusal::None;
    int unsaved = 0;

    void SaveData(bool) override {
        if (auto write = PrepareSave(true)) write();
    }
    std::function<void()> PrepareSave(bool) override {
        if (refusal != SaveRefusal::None) return {};
        return [this] {
            const int now = ++running;
            for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
            }
            if (gate.valid()) gate.wait_for(std::chrono::seconds(10));
            --running;
            if (fail) throw std::runtime_error("Cannot write " + Name() + ": No space left on device");
            ++writes;
        };
    }
    void MarkUnsaved() override { ++unsaved; }
    SaveRefusal Refusal() override { return refusal; }
    void LoadData() override {}
    void DeleteAllData() override {}
    void SetData(const std::string& key, StoreValue data) override { _data.SetData(key, std::move(data)); }
    BaseDataStorage::DataDict& CurrentData() override { return _data; }

  private:
    BaseDataStorage::DataDict _data;
};

class DataManagerTest : public TestSupport::WorldTest {
  protected:
    DataManagerTest() {
        store = Platform::Assets::Create<FakeStore>("Progress");
        other = Platform::Assets::Create<FakeStore>("Settings");
        manager = scene().CreateObject("DataManager")->AddComponent<::DataManager::DataManager>();
        manager->dataSources = {store, other};
        subscription =
            manager->onSaveFailed.SubscribeScoped([this](std::string why) { failures.push_back(why); });
    }
    ~DataManagerTest() override { Platform::Assets::Clear(); }

    FakeStore* store = nullptr;
    FakeStore* other = nullptr;
    ::DataManager::DataManager* manager = nullptr;
    std::vector<std::string> failures;
    Platform::Subscription subscription;
};

}  // namespace

TEST_F(DataManagerTest, AFailedWriteIsReportedOnceASaveAndARefusingStoreIsNot) {
    struct Case {
        const char* what;
        bool fail;
        SaveRefusal refusal;
        bool saved;
        std::vector<std::string> reported;
    };
    const std::vector<Case> cases = {
        {"all written", false, SaveRefusal::None, true, {}},
        {"disk full", true, SaveRefusal::None, false, {"Cannot write Progress: No space left on device"}},
        // The player was told at the start that this run does not save; not again at every save.
        {"another copy open", false, SaveRefusal::InUse, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        failures.clear();
        store->fail = c.fail;
        store->refusal = c.refusal;
        other->writes = 0;
        EXPECT_EQ(manager->SaveAll(), c.saved);
        EXPECT_EQ(manager->LastSaveFailed(), !c.saved);
        EXPECT_EQ(failures, c.reported);
        EXPECT_EQ(other->writes, 1) << "one store that fails costs the others nothing";
    }
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error,
                              "Save failed: Cannot write Progress: No space left on device"));
}

TEST_F(DataManagerTest, RequestSaveWritesOnceAfterItsDelayHoweverOftenItIsAsked) {
    int before = 0;
    manager->callBackBeforeSaveData.AddListener([&] { ++before; });
    int full = 0;
    manager->callBackBeforeFullSave.AddListener([&] { ++full; });
    manager->saveSoonDelay = 1.0f;
    for (int i = 0; i < 5; ++i) {
        manager->RequestSave();
        Frames(10);
    }
    EXPECT_EQ(store->writes, 0);
    EXPECT_TRUE(manager->SavePending());
    // Asking again does not push the save back: it is due a second after the first ask.
    manager->RequestSave();
    Frames(12);
    EXPECT_EQ(store->writes, 1);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(full, 0) << "nothing in flight is paid under the player's fingers";
    EXPECT_FALSE(manager->SavePending());
    Frames(120);
    EXPECT_EQ(store->writes, 1);

    // A save at a save point does the one still waiting.
    manager->RequestSave();
    EXPECT_TRUE(manager->SaveAll());
    EXPECT_EQ(full, 1);
    Frames(120);
    EXPECT_EQ(store->writes, 2);
}

TEST_F(DataManagerTest, AFailedSaveSoonGoesTheWayOfEveryFailedSave) {
    for (const bool offThread : {false, true}) {
        SCOPED_TRACE(offThread ? "off the frame" : "in the frame");
        failures.clear();
        manager->writeOffThread = offThread;
        store->fail = true;
        manager->RequestSave();
        Frames(61);
        manager->FinishPendingWrite();
        EXPECT_EQ(failures, std::vector<std::string>{"Cannot write Progress: No space left on device"});
        EXPECT_TRUE(manager->LastSaveFailed());
        store->fail = false;
        manager->RequestSave();
        Frames(61);
        manager->FinishPendingWrite();
        EXPECT_FALSE(manager->LastSaveFailed()) << "the next save tries again";
    }
    EXPECT_EQ(store->unsaved, 1) << "the store written off the frame counts as changed again";
}

TEST_F(DataManagerTest, OffTheFrameTheWriteRunsOnAWorkerAndNeverOverlapsAnother) {
    manager->writeOffThread = true;
    std::promise<void> release;
    store->gate = release.get_future().share();
    manager->RequestSave();
    Frames(61);  // due: the write starts and waits at the gate; the frames go on
    EXPECT_TRUE(manager->SavePending());
    Frames(5);
    EXPECT_EQ(store->writes, 0);
    // A save asked for while one is writing waits for it instead of writing alongside.
    manager->RequestSave();
    Frames(70);
    EXPECT_EQ(store->writes, 0);
    release.set_value();
    // The pause save waits for the write under way, then writes itself.
    EXPECT_TRUE(manager->SaveAll());
    EXPECT_EQ(store->writes, 2);
    EXPECT_EQ(store->mostAtOnce, 1);
    EXPECT_FALSE(manager->SavePending());
}

TEST_F(DataManagerTest, SaveSoonGoesToTheEnabledManager) {
    manager->RequestSave();  // nothing yet
    Frames(61);
    const int written = store->writes;
    ::DataManager::DataManager::SaveSoon();
    EXPECT_TRUE(manager->SavePending());
    manager->gameObject()->SetActive(false);
    EXPECT_EQ(::DataManager::DataManager::Current(), nullptr);
    ::DataManager::DataManager::SaveSoon();  // with no manager, nothing happens
    manager->gameObject()->SetActive(true);
    Frames(61);
    EXPECT_EQ(store->writes, written + 1);
}

// A real store written off the frame writes what it held when the save started; what changes
// meanwhile is written by the next save.
TEST(StoreSaveSoonTest, TheWriteTakesTheValuesOfItsStartAndAFailureKeepsTheStoreChanged) {
    const fs::path dir = fs::temp_directory_path() / ("tm_save_soon_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Platform::Files::SetPersistentDataPath(dir.string());
    {
        auto* store = Platform::Assets::Create<BinaryDataStorage>("Progress");
        store->fileName = "GameData.dat";
        store->SetData("Gold", 100.0);
        auto pets = std::make_shared<PetAliveList>();
        pets->Add(std::make_shared<Pet::PetAliveData>(30.0f));
        store->SetData("PetAliveDataChick", pets);
        std::function<void()> write = store->PrepareSave(false);
        ASSERT_TRUE(write);
        EXPECT_FALSE(store->DataChanged());
        // The game goes on while the file is written: a value set, a pet hatched into a list.
        store->SetData("Gold", 250.0);
        pets->Add(std::make_shared<Pet::PetAliveData>(20.0f));
        std::thread(write).join();
        const std::string raw = ReadWholeFile((dir / "GameData.dat").string()).value_or("");
        auto read = Nrbf::Read({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
        ASSERT_TRUE(read.data) << read.error;
        EXPECT_EQ(read.data->GetData<double>("Gold", 0), 100.0);
        auto savedPets = read.data->GetData<PetAliveListPtr>("PetAliveDataChick", nullptr);
        ASSERT_TRUE(savedPets);
        EXPECT_EQ(savedPets->Count(), 1);
        EXPECT_TRUE(store->DataChanged());

        fs::create_directory(dir / "GameData.dat.tmp");  // in the way of the next write
        write = store->PrepareSave(true);
        EXPECT_THROW(write(), std::runtime_error);
        EXPECT_FALSE(store->DataChanged());
        store->MarkUnsaved();
        EXPECT_TRUE(store->DataChanged());
        EXPECT_THROW(store->SaveData(false), std::runtime_error);
        EXPECT_TRUE(store->DataChanged()) << "a synchronous save that failed keeps it changed itself";
    }
    Platform::Assets::Clear();
    Platform::Files::SetPersistentDataPath("");
    fs::remove_all(dir);
}
