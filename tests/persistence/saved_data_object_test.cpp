/*
 * Checks objects that each expose one key of a data store as a typed value. The first group works
 * on the fixture's in-memory store and follows a value through reads, which may put a default into
 * the store, and writes, which change the store before listeners run. Several objects may share
 * one key, so the tests also pin what one object sees of changes made through another. The last
 * group repeats the path over both file stores: fill a store, save it, open a second one on the
 * same file and read back.
 */
#include "persistence/saved_data_object.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "persistence/data_dict.h"
#include "persistence/data_storage.h"
#include "persistence/money.h"
#include "persistence/saved_value_fixture.h"
#include "platform/files.h"
#include "support/wiring_slips.h"

namespace {

using DataManager::SavedDataBoolObject;
using DataManager::SavedDataDoubleObject;
using DataManager::SavedDataFloatObject;
using DataManager::SavedDataIntObject;
using SavedValueTesting::SavedValueTest;

// The ends of the 32-bit range, used where adding would otherwise overflow.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

TEST_F(SavedValueTest, EveryWriteNotifiesValueFirstThenObjectEvenWhenUnchanged) {
    auto* level = MakeSaved<SavedDataIntObject>("Level");
    std::vector<std::string> seen;
    level->OnDataChanged.Subscribe([&](std::int32_t v) {
        // The store already holds the new value when listeners run.
        seen.push_back("value " + std::to_string(v) + " stored " + std::to_string(level->Value()));
    });
    level->OnDataObjectChanged.Subscribe([&] { seen.push_back("object"); });

    // Writing 3 twice must give four entries and two store writes, because an equal value is not
    // filtered out.
    level->SetValue(3);
    level->SetValue(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"value 3 stored 3", "object", "value 3 stored 3", "object"}));
    EXPECT_EQ(store->writes, 2);
    EXPECT_TRUE(store->dataChanged);
}

TEST_F(SavedValueTest, FirstReadStoresTheDefaultWithoutMarkingTheStoreChanged) {
    auto* hearts = MakeSaved<SavedDataDoubleObject>("Hearts", 12.5);
    auto* sameKey = MakeSaved<SavedDataDoubleObject>("Hearts", 99.0);

    // This read has to come before the lookup below, since reading is what puts 12.5 under the
    // key. It must also come before sameKey is read, or 99 would be stored instead.
    EXPECT_EQ(hearts->Value(), 12.5);
    const auto* stored = store->data.Dict().Find("Hearts");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::get<double>(*stored), 12.5);
    EXPECT_FALSE(store->dataChanged);
    // The first default wins for every later reader of the key.
    EXPECT_EQ(sameKey->Value(), 12.5);
}

TEST_F(SavedValueTest, ValueTextsAsLabelsShowThem) {
    auto* flag = MakeSaved<SavedDataBoolObject>("Flag");
    auto* counter = MakeSaved<SavedDataIntObject>("Counter");
    auto* volume = MakeSaved<SavedDataFloatObject>("Volume");
    auto* amount = MakeSaved<SavedDataDoubleObject>("Amount");

    EXPECT_EQ(flag->GetValueString(), "False");
    flag->SetValue(true);
    EXPECT_EQ(flag->GetValueString(), "True");

    // The counter is zero-based and shown one-based.
    struct IntCase {
        std::int32_t stored;
        const char* text;
    };
    // The last case shows one more than the largest 32-bit integer, so the expected text only
    // comes out if the one is added in a wider type.
    for (const IntCase& c : {IntCase{0, "1"}, IntCase{4, "5"}, IntCase{-1, "0"}, IntCase{-7, "-6"},
                             IntCase{kIntMax, "2147483648"}}) {
        counter->SetValue(c.stored);
        EXPECT_EQ(counter->GetValueString(), c.text) << c.stored;
    }

    // Floats show up to seven significant digits, so the eight-digit 12345678 is rounded and takes
    // the exponent form. Doubles show up to fifteen: 0.1 + 0.2, which is slightly above 0.3, reads
    // "0.3", and 1e15, with sixteen digits, needs an exponent.
    volume->SetValue(0.1f);
    EXPECT_EQ(volume->GetValueString(), "0.1");
    volume->SetValue(12345678.0f);
    EXPECT_EQ(volume->GetValueString(), "1.234568E+07");
    amount->SetValue(0.1 + 0.2);
    EXPECT_EQ(amount->GetValueString(), "0.3");
    amount->SetValue(1e15);
    EXPECT_EQ(amount->GetValueString(), "1E+15");
}

TEST_F(SavedValueTest, AddIntGoesBelowZeroButStopsAtTheEndsOfTheRange) {
    auto* uses = MakeSaved<SavedDataIntObject>("Uses");
    struct Case {
        std::int32_t start, add, result;
    };
    // Zero is no limit (-2 and -2 give -4), but the ends of the range are: the largest value less
    // one, plus 5, stays at the largest value instead of wrapping to a negative one.
    const Case cases[] = {
        {0, -1, -1}, {5, 3, 8}, {-2, -2, -4}, {kIntMax - 1, 5, kIntMax}, {kIntMin + 1, -5, kIntMin},
    };
    for (const Case& c : cases) {
        uses->SetValue(c.start);
        int events = 0;
        // Subscribed after the start value is set, so only AddInt's event is counted. The handler
        // refers to this round's counter and must be removed before the next round writes.
        const auto id = uses->OnDataObjectChanged.Subscribe([&] { ++events; });
        uses->AddInt(c.add);
        uses->OnDataObjectChanged.Unsubscribe(id);
        EXPECT_EQ(uses->Value(), c.result) << c.start << " + " << c.add;
        EXPECT_EQ(events, 1);
    }
}

// Damage of that key: the default replaces it, so the next reads (every frame) succeed.
TEST_F(SavedValueTest, ValueOfAnotherStoredTypeIsReplacedByTheDefault) {
    store->SetData("Mixed", std::int32_t{7});
    auto* asFloat = MakeSaved<SavedDataFloatObject>("Mixed", 1.0f);
    EXPECT_EQ(asFloat->Value(), 1.0f);
    EXPECT_EQ(std::get<float>(*store->data.Dict().Find("Mixed")), 1.0f);
    EXPECT_EQ(asFloat->Value(), 1.0f);
    // Two reads but one message: the first read replaced the integer with 1.0f, so the second
    // found a matching type.
    EXPECT_EQ(
        logs.Count("Damaged save value: Value of key \"Mixed\" is Int32, not Single; using the default"), 1);
    // The dictionary itself still refuses to convert.
    EXPECT_THROW(store->data.GetData<std::int32_t>("Mixed", 0), DataManager::TypeMismatchException);
}

TEST_F(SavedValueTest, MissingStoreIsLoggedReadsTheDefaultAndDropsWrites) {
    TestSupport::WiringSlips slips;  // the missing reference is the case under test
    // Created directly rather than through MakeSaved and given no sourceData, so it has no store
    // to read or write.
    auto* orphan = Platform::Assets::Create<SavedDataIntObject>("Orphan");
    orphan->dataKey = "Orphan";
    orphan->defaultValue = 4;
    int events = 0;
    orphan->OnDataObjectChanged.Subscribe([&] { ++events; });

    EXPECT_EQ(orphan->Value(), 4);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Warning, "IDataStorage cannot be null!"));
    EXPECT_TRUE(slips.Saw("IDataStorage"));
    orphan->SetValue(9);
    // A dropped write is silent for listeners too, so nobody reacts to a value that was not
    // stored.
    EXPECT_EQ(events, 0);
    EXPECT_EQ(store->writes, 0);
}

TEST_F(SavedValueTest, ChangesBehindTheValuesBackRaiseNothing) {
    auto* gold = MakeSaved<SavedDataDoubleObject>("Gold");
    auto* twin = MakeSaved<SavedDataDoubleObject>("Gold");
    int events = 0;
    gold->OnDataChanged.Subscribe([&](double) { ++events; });
    gold->OnDataObjectChanged.Subscribe([&] { ++events; });

    // Listeners belong to the object, not to the key. Neither a direct store write nor one through
    // the twin reaches gold's listeners, yet gold reads 6 because its value comes from the store.
    store->SetData("Gold", 5.0);
    twin->SetValue(6.0);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(gold->Value(), 6.0);
}

TEST_F(SavedValueTest, DoubleSubscriptionDeliversTwiceAndUnsubscribeRemovesOne) {
    auto* flag = MakeSaved<SavedDataBoolObject>("Tutorial");
    int calls = 0;
    auto handler = [&] { ++calls; };
    // Each subscription gets its own id, even for the same handler. The first write calls it
    // twice; with this id removed, the second write adds one call, making three.
    const auto first = flag->SubscribeOnDataObjectChanged(handler);
    flag->SubscribeOnDataObjectChanged(handler);
    flag->SetValue(true);
    EXPECT_EQ(calls, 2);
    flag->UnsubscribeOnDataObjectChanged(first);
    flag->SetValue(false);
    EXPECT_EQ(calls, 3);
}

}  // namespace

namespace {

// Saved values over the real file stores: what a first read puts in and what a write changes must
// be in the file after the next forced save, for both file kinds.
template <typename Store>
class SavedValueFileTest : public TestSupport::WorldTest {
  protected:
    // The process id keeps parallel runs apart. Both store kinds run under the same test name and
    // so share a folder name, which is why it is emptied first.
    SavedValueFileTest() {
        folder = std::filesystem::temp_directory_path() /
                 ("tm_saved_values_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Platform::Files::SetPersistentDataPath(folder.string());
    }
    ~SavedValueFileTest() override { std::filesystem::remove_all(folder); }

    // Every call makes a new store on the same file name, so a second one can only know what the
    // first saved.
    std::unique_ptr<Store> OpenStore() {
        auto store = std::make_unique<Store>();
        store->fileName = "values.dat";
        return store;
    }

    std::filesystem::path folder;
};

using FileStores = ::testing::Types<DataManager::BinaryDataStorage, DataManager::JsonDataStorage>;
TYPED_TEST_SUITE(SavedValueFileTest, FileStores);

TYPED_TEST(SavedValueFileTest, DefaultsReadAndValuesWrittenReachTheFile) {
    auto* level = Platform::Assets::Create<SavedDataIntObject>("Level");
    level->dataKey = "LevelIndex";
    level->defaultValue = 3;
    auto* gold = Platform::Assets::Create<DataManager::MoneyStoreObject>("Gold");
    gold->dataKey = "Gold";
    gold->defaultValue = 50.0;
    auto* sound = Platform::Assets::Create<SavedDataBoolObject>("Sound");
    sound->dataKey = "SoundOn";
    sound->defaultValue = true;

    {
        auto store = this->OpenStore();
        level->sourceData = store.get();
        gold->sourceData = store.get();
        sound->sourceData = store.get();
        EXPECT_EQ(level->Value(), 3);  // read only: the default goes into the store
        // Gold was not read before, so the first addition starts from its default: 50 + 5 + 5 =
        // 60.
        gold->AddMoney(5);
        gold->AddMoney(5);
        store->SaveData(true);
    }
    {
        auto store = this->OpenStore();
        auto* reopened = Platform::Assets::Create<SavedDataIntObject>("LevelAgain");
        reopened->sourceData = store.get();
        reopened->dataKey = "LevelIndex";
        reopened->defaultValue = 99;  // loses to the saved default
        EXPECT_EQ(reopened->Value(), 3);
        // Gold outlives the first block's store, so it must be pointed at the new one before it is
        // read.
        gold->sourceData = store.get();
        EXPECT_DOUBLE_EQ(gold->Money(), 60.0);
        // Sound was connected to the first store but neither read nor written, and connecting
        // alone stores no default.
        EXPECT_FALSE(store->CurrentData().Dict().Contains("SoundOn"));  // never touched
    }
}

}  // namespace
