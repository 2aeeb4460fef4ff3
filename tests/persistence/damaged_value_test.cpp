// A value of the wrong type or a number that is not finite under a known key: damage of that key,
// not a reason for every read to fail. The game reads the default and the file is kept aside once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "persistence/data_storage.h"
#include "persistence/money.h"
#include "persistence/nrbf.h"
#include "persistence/saved_data_object.h"
#include "persistence/store_file.h"
#include "platform/files.h"
#include "support/test_world.h"

using namespace DataManager;
namespace fs = std::filesystem;

namespace {

// Writes save files holding damaged values, opens them through a real BinaryDataStorage and checks
// what the saved objects read, what is logged, what is kept aside and what the next save writes.
// Each test works in its own temporary folder and shares the asset registry and the captured logs
// with the fixture. The file has to be written before the first read through the store, and the
// storage path set before either.
class DamagedValueTest : public TestSupport::WorldTest {
  protected:
    // The process id and the test name keep test processes running side by side out of each
    // other's folder. Removing the folder first clears what an earlier run with the same id may
    // have left.
    DamagedValueTest() {
        dir = fs::temp_directory_path() / ("tm_damaged_value_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Platform::Files::SetPersistentDataPath(dir.string());
    }
    // The assets are dropped before the path is reset and the folder deleted, so no registered
    // store outlasts the files it names.
    ~DamagedValueTest() override {
        Platform::Assets::Clear();
        Platform::Files::SetPersistentDataPath("");
        fs::remove_all(dir);
    }
    std::string PathOf(const std::string& file) const { return (dir / file).string(); }
    // Returns the exact bytes written, for comparison with the copy kept aside. The stream is a
    // temporary, so the file is flushed and closed by the end of that statement, before a store
    // can open it.
    std::string Save(const std::string& file, const DataDict& d) const {
        const auto bytes = Nrbf::Write(d);
        std::string raw(bytes.begin(), bytes.end());
        std::ofstream(dir / file, std::ios::binary) << raw;
        return raw;
    }
    // Decodes the file directly, without a store, so the tests see what is really on disk. A
    // missing file counts as empty bytes; a failed decode is reported and gives an empty
    // dictionary, so the caller's later checks still run.
    DataDict Load(const std::string& file) const {
        const std::string raw = ReadWholeFile(PathOf(file)).value_or("");
        auto r = Nrbf::Read({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
        EXPECT_TRUE(r.data) << r.error;
        return r.data ? std::move(*r.data) : DataDict();
    }
    // The key doubles as the asset name, and the default takes the saved object's own value type.
    // Nothing is read here, so a test can still set limits on the object before its first read.
    template <typename Saved>
    Saved* MakeSaved(AbstractDataStorage* store, const std::string& key, typename Saved::ValueType def) {
        auto* saved = Platform::Assets::Create<Saved>(key);
        saved->sourceData = store;
        saved->dataKey = key;
        saved->defaultValue = def;
        return saved;
    }

    fs::path dir;
};

TEST_F(DamagedValueTest, WrongTypeOrNonFiniteNumberReadsTheDefaultAndIsLoggedOnce) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* kind;
        StoreValue stored;
        const char* problem;
    };
    // 30.0 is a whole number that would fit an Int32, yet it must read as the default 0 and not as
    // 30: the stored type decides, not whether the number could be converted.
    const std::vector<Case> levelCases = {
        {"level as a double", 30.0, "Value of key \"LevelIndex\" is Double, not Int32"},
        {"level as a boolean", true, "Value of key \"LevelIndex\" is Boolean, not Int32"},
    };
    // The default for gold in this test is 5, so a read of 5 can be confused neither with the
    // stored 7770 nor with a zero.
    const std::vector<Case> goldCases = {
        {"gold as an int", std::int32_t{7770}, "Value of key \"Gold\" is Int32, not Double"},
        {"gold NaN", std::numeric_limits<double>::quiet_NaN(),
         "Value of key \"Gold\" is Double NaN, not a finite Double"},
        {"gold +infinity", inf, "Value of key \"Gold\" is Double +Infinity, not a finite Double"},
        {"gold -infinity", -inf, "Value of key \"Gold\" is Double -Infinity, not a finite Double"},
    };
    for (const auto* cases : {&levelCases, &goldCases}) {
        for (const Case& c : *cases) {
            // Every case reuses the same asset names and expects exactly one log line, so the
            // store and the logs of the previous case have to go first.
            Platform::Assets::Clear();
            logs.Clear();
            const bool level = cases == &levelCases;
            DataDict d;
            d.SetData(level ? "LevelIndex" : "Gold", c.stored);
            d.SetData("Heart", 12.0);
            const std::string onDisk = Save("game.dat", d);
            // The previous case ended with a copy kept aside, which would fail the check below
            // that none exists before a save.
            fs::remove(PathOf("game.dat.damaged"));

            auto* store = Platform::Assets::Create<BinaryDataStorage>("GameData");
            store->fileName = "game.dat";
            auto* levelIndex = MakeSaved<SavedDataIntObject>(store, "LevelIndex", 0);
            auto* gold = MakeSaved<MoneyStoreObject>(store, "Gold", 5.0);
            auto* heart = MakeSaved<MoneyStoreObject>(store, "Heart", 0.0);
            // The file holds only one of the two damaged keys at a time; the other is absent and
            // reads its default too, so the same checks serve both tables. Reading over three
            // frames shows that the log line does not come again with each read.
            for (int frame = 0; frame < 3; ++frame) {
                EXPECT_EQ(levelIndex->Value(), 0) << c.kind;
                EXPECT_EQ(static_cast<double>(gold->Money()), 5.0) << c.kind;
                EXPECT_EQ(gold->GetValueString(), "5") << c.kind;
                EXPECT_EQ(heart->Value(), 12.0) << c.kind << ": the other keys are fine";
            }
            EXPECT_EQ(logs.Count("Damaged value in save file " + PathOf("game.dat") + ": " + c.problem +
                                 "; using the default"),
                      1)
                << c.kind;
            EXPECT_FALSE(fs::exists(PathOf("game.dat.damaged"))) << c.kind << ": nothing moved before a save";

            store->SaveData(false);  // the repaired key counts as a change
            EXPECT_EQ(ReadWholeFile(PathOf("game.dat.damaged")).value_or(""), onDisk) << c.kind;
            DataDict saved = Load("game.dat");
            // The fallback of -1 tells a missing key from a saved zero. In the gold cases
            // LevelIndex was not in the file at all, so finding 0 here means that its default was
            // written as well.
            EXPECT_EQ(saved.GetData<std::int32_t>("LevelIndex", -1), 0) << c.kind;
            EXPECT_EQ(saved.GetData<double>("Gold", -1), 5.0) << c.kind;
            EXPECT_EQ(saved.GetData<double>("Heart", -1), 12.0) << c.kind;
        }
    }
}

TEST_F(DamagedValueTest, DamagedFileIsKeptAsideOnlyOncePerRun) {
    DataDict d;
    d.SetData("LevelIndex", 30.0);
    d.SetData("Gold", std::int32_t{7770});
    const std::string onDisk = Save("game.dat", d);
    auto* store = Platform::Assets::Create<BinaryDataStorage>("GameData");
    store->fileName = "game.dat";
    auto* levelIndex = MakeSaved<SavedDataIntObject>(store, "LevelIndex", 0);
    auto* gold = MakeSaved<MoneyStoreObject>(store, "Gold", 0.0);
    EXPECT_EQ(levelIndex->Value(), 0);
    store->SaveData(true);
    // This second damaged key turns up when the file on disk has already been rewritten. Another
    // copy made now would replace the original bytes with the repaired file, which is why the copy
    // must still equal onDisk after the second save.
    EXPECT_EQ(gold->Value(), 0.0);  // found only after the first save
    store->SaveData(true);
    EXPECT_EQ(ReadWholeFile(PathOf("game.dat.damaged")).value_or(""), onDisk);
    EXPECT_EQ(logs.Count("Kept damaged save file as " + PathOf("game.dat.damaged")), 1);
    EXPECT_EQ(Load("game.dat").GetData<double>("Gold", -1), 0.0);
}

// Numbers of the right type that no play could have saved: money below zero or past the bound, a
// level index or a count past what the game counts to. Damage of the key as well, read as the
// nearest sound value.
TEST_F(DamagedValueTest, OutOfRangeMoneyAndCountsReadAsTheNearestSoundValueAndAreKeptAside) {
    struct Case {
        const char* key;
        StoreValue stored;
        StoreValue read;
        const char* problem;
    };
    // 1e308 is finite and of the right type, so only the upper bound catches it. The defaults
    // below are all 0, so reading kMaxMoney or kMaxSavedCount proves that a value too high goes to
    // its bound, while -0.5 and -7 go to 0.
    const std::vector<Case> cases = {
        {"Gold", -1e9, 0.0, "is -1000000000, below 0"},
        {"Gold", 1e308, MoneyStoreObject::kMaxMoney, "is 1E+308, above 1E+15"},
        {"Heart", 1e308, MoneyStoreObject::kMaxMoney, "is 1E+308, above 1E+15"},
        {"Heart", -0.5, 0.0, "is -0.5, below 0"},
        {"LevelIndex", std::int32_t{INT32_MAX}, kMaxSavedCount, "is 2147483647, above 1000000"},
        {"LevelIndex", std::int32_t{-7}, std::int32_t{0}, "is -7, below 0"},
    };
    for (const Case& c : cases) {
        Platform::Assets::Clear();
        logs.Clear();
        DataDict d;
        d.SetData(c.key, c.stored);
        const std::string onDisk = Save("game.dat", d);
        fs::remove(PathOf("game.dat.damaged"));
        auto* store = Platform::Assets::Create<BinaryDataStorage>("GameData");
        store->fileName = "game.dat";
        auto* gold = MakeSaved<MoneyStoreObject>(store, "Gold", 0.0);
        auto* heart = MakeSaved<MoneyStoreObject>(store, "Heart", 0.0);
        auto* level = MakeSaved<SavedDataIntObject>(store, "LevelIndex", 0);
        // The limits of an integer are set on each object, and must be in place before the first
        // read; money gets none here and is held to kMaxMoney.
        level->lowest = 0;
        level->highest = kMaxSavedCount;
        for (int read = 0; read < 2; ++read) {
            // Only the key named by the case is in the file. The other two are absent and read 0,
            // so damage to one key must not leak into another.
            EXPECT_EQ(StoreValue(gold->Value()), std::string(c.key) == "Gold" ? c.read : StoreValue(0.0))
                << c.problem;
            EXPECT_EQ(StoreValue(heart->Value()), std::string(c.key) == "Heart" ? c.read : StoreValue(0.0))
                << c.problem;
            EXPECT_EQ(StoreValue(level->Value()),
                      std::string(c.key) == "LevelIndex" ? c.read : StoreValue(std::int32_t{0}))
                << c.problem;
        }
        EXPECT_EQ(logs.Count("Damaged value in save file " + PathOf("game.dat") + ": Value of key \"" +
                             c.key + "\" " + c.problem + "; using the default"),
                  1)
            << c.key << " " << c.problem;
        store->SaveData(false);
        EXPECT_EQ(ReadWholeFile(PathOf("game.dat.damaged")).value_or(""), onDisk) << c.problem;
        const DataDict saved = Load("game.dat");
        // The table mixes doubles and integers, so the raw stored value is compared instead of a
        // typed read. Find gives a pointer, and the ASSERT stops the test before a null one is
        // dereferenced.
        const StoreValue* written = saved.Dict().Find(c.key);
        ASSERT_NE(written, nullptr) << c.problem;
        EXPECT_TRUE(*written == c.read) << c.problem;
    }
}

// The list handed out in place of the number must be the very object the store now holds.
// Otherwise a pet added to it would never reach the store or its next save.
TEST_F(DamagedValueTest, ListKeyHoldingANumberGetsTheDefaultListLive) {
    DataDict d;
    d.SetData("Pets", 3);
    Save("game.dat", d);
    auto* store = Platform::Assets::Create<BinaryDataStorage>("GameData");
    store->fileName = "game.dat";
    auto* bridge = Platform::Assets::Create<DataStorageBridge>("Bridge");
    bridge->target = store;
    auto pets = std::make_shared<PetAliveList>();
    EXPECT_EQ(bridge->GetData<PetAliveListPtr>("Pets", pets), pets);
    pets->Add(std::make_shared<Pet::PetAliveData>(4.0f));
    // Read from the store itself, past the bridge and with no fallback list: a count of 1 can only
    // come from the pet added after the first read.
    EXPECT_EQ(store->GetData<PetAliveListPtr>("Pets", nullptr)->Count(), 1);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, "Damaged value in save file " + PathOf("game.dat") +
                                                             ": Value of key \"Pets\" is Int32, not PetList; "
                                                             "using the default"));
}

}  // namespace
