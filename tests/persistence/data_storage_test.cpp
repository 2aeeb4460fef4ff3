#include "persistence/data_storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "persistence/data_manager.h"
#include "persistence/json_store_format.h"
#include "persistence/nrbf.h"
#include "persistence/store_dump.h"
#include "persistence/store_file.h"
#include "platform/files.h"
#include "support/test_world.h"

using namespace DataManager;
namespace fs = std::filesystem;

namespace {

class StoreTest : public TestSupport::WorldTest {
  protected:
    StoreTest() {
        dir = fs::temp_directory_path() / ("tm_store_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Platform::Files::SetPersistentDataPath(dir.string());
    }
    ~StoreTest() override {
        Platform::Assets::Clear();
        Platform::Files::SetPersistentDataPath("");
        fs::remove_all(dir);
    }

    template <typename Store>
    Store* MakeStore(const std::string& file, const std::string& name = "Store") {
        auto* s = Platform::Assets::Create<Store>(name);
        s->fileName = file;
        return s;
    }
    std::string PathOf(const std::string& file) const { return (dir / file).string(); }
    void WriteRaw(const std::string& file, const std::string& bytes) const {
        std::ofstream(dir / file, std::ios::binary) << bytes;
    }
    std::string ReadRaw(const std::string& file) const { return ReadWholeFile(PathOf(file)).value_or(""); }

    fs::path dir;
};

}  // namespace

TEST_F(StoreTest, FirstRunStartsEmptyAndSavesWhatWasRead) {
    auto* store = MakeStore<BinaryDataStorage>("main.dat");
    EXPECT_EQ(store->GetData<std::int32_t>("level", 4), 4);
    EXPECT_EQ(logs.Count("Loaded Default Data!"), 1);
    EXPECT_FALSE(fs::exists(PathOf("main.dat")));

    store->SaveData(false);  // the first save of a run always writes
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, "Saved Data:" + PathOf("main.dat")));

    Platform::Assets::Clear();  // next run
    logs.Clear();
    auto* next = MakeStore<BinaryDataStorage>("main.dat");
    EXPECT_EQ(next->GetData<std::int32_t>("level", 99), 4);  // the default read last run was saved
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, "Loaded Data:" + PathOf("main.dat")));
}

TEST_F(StoreTest, SaveOnlyWhenChangedOrForced) {
    auto* store = MakeStore<BinaryDataStorage>("main.dat");
    store->SaveData(false);
    logs.Clear();
    store->GetData<bool>("flag", true);  // reads never mark the store changed
    store->SaveData(false);
    EXPECT_EQ(logs.Count("Saved Data:" + PathOf("main.dat")), 0);
    store->SaveData(true);
    EXPECT_EQ(logs.Count("Saved Data:" + PathOf("main.dat")), 1);
    store->SetData("gold", 10.0);
    EXPECT_TRUE(store->DataChanged());
    store->SaveData(false);
    EXPECT_EQ(logs.Count("Saved Data:" + PathOf("main.dat")), 2);
    EXPECT_FALSE(store->DataChanged());
}

TEST_F(StoreTest, ListChangedInPlaceIsSavedByAForcedSave) {
    auto* store = MakeStore<BinaryDataStorage>("pets.dat");
    auto pets = store->GetData<PetAliveListPtr>("PetAliveData1", std::make_shared<PetAliveList>());
    store->SaveData(true);
    pets->Add(std::make_shared<Pet::PetAliveData>(30.0f));
    pets->At(0)->AwakeTimeRemain = 12.5f;
    store->SaveData(true);
    auto r = Nrbf::Read(std::span(reinterpret_cast<const std::uint8_t*>(ReadRaw("pets.dat").data()),
                                  ReadRaw("pets.dat").size()));
    ASSERT_TRUE(r.data);
    auto loaded = r.data->GetData<PetAliveListPtr>("PetAliveData1", nullptr);
    ASSERT_EQ(loaded->Count(), 1);
    EXPECT_EQ(loaded->At(0)->AwakeTimeRemain, 12.5f);
}

TEST_F(StoreTest, DeleteThenSaveWritesTheValuesAgain) {
    auto* store = MakeStore<JsonDataStorage>("main.json");
    store->SetData("level", 8);
    store->SaveData(false);
    store->DeleteAllData();
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, "Deleted All Data From " + PathOf("main.json")));
    EXPECT_FALSE(fs::exists(PathOf("main.json")));
    store->SaveData(true);
    const std::string text = ReadRaw("main.json");
    EXPECT_TRUE(text.starts_with(JsonStoreFormat::kByteOrderMark));
    auto r = JsonStoreFormat::Read(text);
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->GetData<std::int32_t>("level", 0), 8);
}

TEST_F(StoreTest, LoadDataLogsAndReadsOnce) {
    auto* store = MakeStore<BinaryDataStorage>("main.dat");
    store->LoadData();
    store->LoadData();
    EXPECT_EQ(logs.Count("Call Load Data"), 2);
    EXPECT_EQ(logs.Count("Loaded Default Data!"), 1);
    EXPECT_EQ(logs.Count("Call Loaded Current Data But It null!"), 0);
}

TEST_F(StoreTest, DamagedFilesGiveDefaultsAndAreKeptAsideOnce) {
    struct Case {
        const char* kind;
        const char* file;
        std::string content;
        const char* defaultLine;
    };
    DataDict good;
    good.SetData("level", 3);
    const auto bin = Nrbf::Write(good);
    const std::vector<Case> cases = {
        {"binary garbage", "a.dat", "not a save file", "Loaded Default Data!"},
        {"binary cut short", "b.dat", std::string(bin.begin(), bin.begin() + 100), "Loaded Default Data!"},
        {"json garbage", "c.json", "\xEF\xBB\xBF{\"Version\": 1,", "Json Loaded Default Data!"},
        {"json wrong shape", "d.json", "[1, 2, 3]", "Json Loaded Default Data!"},
    };
    for (const Case& c : cases) {
        WriteRaw(c.file, c.content);
        logs.Clear();
        IDataStorage* store = std::string(c.file).ends_with(".json")
                                  ? static_cast<IDataStorage*>(MakeStore<JsonDataStorage>(c.file))
                                  : static_cast<IDataStorage*>(MakeStore<BinaryDataStorage>(c.file));
        EXPECT_EQ(store->GetData<std::int32_t>("level", 1), 1) << c.kind;
        EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, c.defaultLine)) << c.kind;
        EXPECT_FALSE(fs::exists(PathOf(std::string(c.file) + ".damaged")))
            << c.kind << ": nothing moved before a save";
        store->SaveData(true);
        EXPECT_EQ(ReadRaw(std::string(c.file) + ".damaged"), c.content) << c.kind;
        EXPECT_TRUE(logs.Contains(Platform::LogLevel::Warning,
                                  "Kept damaged save file as " + PathOf(c.file) + ".damaged"))
            << c.kind;
        store->SetData("level", 2);
        store->SaveData(true);  // the good file is not copied over the damaged one
        EXPECT_EQ(ReadRaw(std::string(c.file) + ".damaged"), c.content) << c.kind;
    }
}

TEST_F(StoreTest, WriteFailureIsRaisedAndNothingCountsAsSaved) {
    auto* store = MakeStore<BinaryDataStorage>("sub/main.dat");  // the folder does not exist
    store->SetData("level", 5);
    EXPECT_THROW(store->SaveData(false), std::runtime_error);
    EXPECT_TRUE(store->DataChanged());
    EXPECT_EQ(logs.Count("Saved Data:" + PathOf("sub/main.dat")), 0);
    fs::create_directories(dir / "sub");
    store->SaveData(false);
    EXPECT_FALSE(store->DataChanged());
    EXPECT_TRUE(fs::exists(PathOf("sub/main.dat")));
}

TEST_F(StoreTest, SecondOpenerOfTheSameFileIsRefused) {
    auto* first = MakeStore<BinaryDataStorage>("main.dat", "First");
    first->SetData("level", 1);
    first->SaveData(true);
    auto* second = MakeStore<BinaryDataStorage>("main.dat", "Second");
    EXPECT_EQ(second->GetData<std::int32_t>("level", 7), 7);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error,
                              "Save file " + PathOf("main.dat") + " is in use by another process"));
    second->SetData("level", 9);
    EXPECT_THROW(second->SaveData(true), std::runtime_error);
    auto r = Nrbf::Read(std::span(reinterpret_cast<const std::uint8_t*>(ReadRaw("main.dat").data()),
                                  ReadRaw("main.dat").size()));
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->GetData<std::int32_t>("level", 0), 1);  // the first store's file is intact
}

TEST_F(StoreTest, OldTailAfterTheEndRecordIsIgnoredOnLoad) {
    DataDict d;
    d.SetData("level", 6);
    auto bytes = Nrbf::Write(d);
    std::string file(bytes.begin(), bytes.end());
    file += std::string(500, '\x05');
    WriteRaw("main.dat", file);
    auto* store = MakeStore<BinaryDataStorage>("main.dat");
    EXPECT_EQ(store->GetData<std::int32_t>("level", 0), 6);
}

TEST_F(StoreTest, JsonStoreWithoutFileCreatesNothingUntilSaved) {
    auto* store = MakeStore<JsonDataStorage>("main.json");
    EXPECT_EQ(store->GetData<float>("speed", 0.5f), 0.5f);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, "Json Loaded Default Data!"));
    EXPECT_FALSE(fs::exists(PathOf("main.json")));
    store->SaveData(false);
    Platform::Assets::Clear();
    logs.Clear();
    auto* next = MakeStore<JsonDataStorage>("main.json");
    EXPECT_EQ(next->GetData<float>("speed", 1.0f), 0.5f);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, "Json Loaded Data:" + PathOf("main.json")));
}

TEST_F(StoreTest, BridgeForwardsToTheCurrentTarget) {
    auto* a = MakeStore<BinaryDataStorage>("a.dat", "A");
    auto* b = MakeStore<BinaryDataStorage>("b.dat", "B");
    auto* bridge = Platform::Assets::Create<DataStorageBridge>("Bridge");
    bridge->target = a;
    bridge->SetData("level", 1);
    EXPECT_EQ(bridge->GetData<std::int32_t>("level", 0), 1);
    bridge->target = b;
    EXPECT_EQ(bridge->GetData<std::int32_t>("level", 5), 5);
    EXPECT_EQ(a->GetData<std::int32_t>("level", 0), 1);
    bridge->SaveData(true);
    EXPECT_TRUE(fs::exists(PathOf("b.dat")));
    EXPECT_FALSE(fs::exists(PathOf("a.dat")));
    bridge->target = nullptr;
    EXPECT_EQ(bridge->GetData<std::int32_t>("level", 3), 3);  // logged by the reference, reads see defaults
    EXPECT_TRUE(logs.Contains("IDataStorage cannot be null!"));
}

TEST_F(StoreTest, PauseSavesEveryListedStoreInOrderAfterTheCallback) {
    auto* a = MakeStore<BinaryDataStorage>("a.dat", "A");
    auto* broken = MakeStore<BinaryDataStorage>("missing/b.dat", "Broken");
    auto* c = MakeStore<JsonDataStorage>("c.json", "C");
    auto* go = scene().CreateObject("DataManager");
    auto* manager = go->AddComponent<DataManager::DataManager>();
    manager->dataSources = {a, nullptr, broken, c};
    bool called = false;
    manager->callBackBeforeSaveData.AddListener([&] {
        called = true;
        a->SetData("pushed", true);
    });
    manager->OnApplicationPause(false);
    EXPECT_FALSE(called);
    manager->OnApplicationPause(true);
    EXPECT_TRUE(called);
    EXPECT_TRUE(fs::exists(PathOf("a.dat")));
    EXPECT_TRUE(fs::exists(PathOf("c.json")));  // saved although the store before it failed
    EXPECT_TRUE(logs.Contains(
        Platform::LogLevel::Error,
        "Save failed: Cannot create " + PathOf("missing/b.dat") + ".lock: No such file or directory"));
    std::vector<std::string> saved;
    for (const auto& e : logs.Entries())
        if (e.text.starts_with("Saved Data:")) saved.push_back(e.text);
    EXPECT_EQ(saved,
              (std::vector<std::string>{"Saved Data:" + PathOf("a.dat"), "Saved Data:" + PathOf("c.json")}));
}
