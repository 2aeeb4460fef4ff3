/*
 * Checks that the JSON text of a store carries the same state as the dictionary in memory and as
 * the binary form, and that edited or damaged text is either read by a fixed rule or refused with
 * an exact message. The tests drive JsonStoreFormat::Write and JsonStoreFormat::Read; a read hands
 * back data or an error text, so data is tested before it is dereferenced. Whole stores are
 * compared through CanonicalDump or their Nrbf bytes, because comparing the values themselves
 * would fail on the NaNs stored here.
 */
#include "persistence/json_store_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "persistence/nrbf.h"
#include "persistence/store_dump.h"

using namespace DataManager;
using Platform::DateTime;

namespace {

// Copies the bit pattern instead of converting the number, so NaN payloads and negative zero can
// be written down exactly. For example 0x3f000000 gives 0.5f here, while a numeric conversion
// would give 1056964608.
float FloatBits(std::uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
double DoubleBits(std::uint64_t b) {
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

// Builds a store from values that a text format loses easily: the smallest int, NaN payloads,
// negative zero, infinity, a leap day, a key with quotes and a non-ASCII letter, null items and
// shared objects. A value type added to the store should get an entry here, since the round trip
// test covers just what this function puts in.
DataDict EveryType() {
    DataDict d;
    d.SetData("int", std::int32_t{-2147483647 - 1});
    d.SetData("bool", false);
    d.SetData("float", FloatBits(0x7f800001));  // signalling NaN with a payload
    d.SetData("negzero", FloatBits(0x80000000));
    d.SetData("double", DoubleBits(0x7ff8000000abcdefull));
    d.SetData("inf", DoubleBits(0xfff0000000000000ull));
    d.SetData("utc", DateTime(2024, 2, 29, 23, 59, 59, Platform::DateTimeKind::Utc));
    // The top two bits of the raw value hold the kind and both are set here, a state that a date
    // text alone cannot express.
    d.SetData("ambiguous", *DateTime::FromRaw(0xc8d7d6e5b0c4e000ull));
    d.SetData("null", std::monostate{});
    d.SetData("k\xC3\xA9y \"quoted\"", 1);
    auto pets = std::make_shared<PetAliveList>();
    // The list ends up as record, null, and the first record again, so the reader has to keep both
    // the empty place and the identity of the repeated record.
    pets->Add(std::make_shared<Pet::PetAliveData>(FloatBits(0xffc00001)));
    pets->Add(nullptr);
    pets->Add(pets->At(0));
    d.SetData("pets", pets);
    // The same list under a second key must come back as one shared list, not as two equal copies.
    d.SetData("same", pets);
    auto sessions = std::make_shared<SessionList>();
    // Sets the capacity apart from the item count, which is 1 after the next line.
    sessions->SetCapacity(10);
    sessions->Add(std::make_shared<Packs::NotificationManager::SessionData>(DateTime(2024, 1, 1, 20, 30, 0),
                                                                            Platform::TimeSpan(-5)));
    d.SetData("sessions", sessions);
    // Removing a key and adding it again sends the table through a removal, so the store under
    // test is not one that has merely grown.
    d.Dict().Remove("bool");
    d.SetData("bool", true);
    return d;
}

}  // namespace

TEST(JsonStoreFormat, RoundTripIsExactForEveryValueType) {
    const DataDict original = EveryType();
    const std::string text = JsonStoreFormat::Write(original);
    // A text may start with a byte order mark, as some editors add one; both forms must load
    // alike.
    for (const std::string& input : {text, std::string(JsonStoreFormat::kByteOrderMark) + text}) {
        auto r = JsonStoreFormat::Read(input);
        ASSERT_TRUE(r.data) << r.error;
        EXPECT_EQ(CanonicalDump(*r.data), CanonicalDump(original));
        // The same state as a load of the binary file gives, so converting either way is lossless.
        EXPECT_EQ(Nrbf::Write(*r.data), Nrbf::Write(*Nrbf::Read(Nrbf::Write(original)).data));
    }
}

TEST(JsonStoreFormat, LayoutIsReadable) {
    DataDict d;
    d.SetData("Gold", 1500.0);
    const std::string text = JsonStoreFormat::Write(d);
    EXPECT_NE(text.find("\"key\": \"Gold\""), std::string::npos);
    EXPECT_NE(text.find("\"type\": \"Double\""), std::string::npos);
    EXPECT_NE(text.find("\"value\": 1500.0"), std::string::npos);
    // 1500 is 1.46484375 times 2^10, which gives the exponent field 0x409 and the fraction 0x77
    // followed by zeros.
    EXPECT_NE(text.find("\"bits\": \"0x4097700000000000\""), std::string::npos);
}

TEST(JsonStoreFormat, DamagedTextsAreRefusedWithAReason) {
    // Each pair holds a text and the full message expected for it. The texts are kept valid up to
    // the defect they are about, so the message shows which check refused them: 4294967296 is an
    // integer and passes the "integer value" check, but it is 2^32 and so fails the range check.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "not valid JSON"},
        {"{\"Version\": 1", "not valid JSON"},
        {"[]", "not a store object"},
        {"{\"Version\": 1, \"HashSize\": 3}", "missing Version, HashSize or KeyValuePairs"},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"Int32\", "
         "\"value\": 1.5}]}",
         "Int32 without an integer value"},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"Int32\", "
         "\"value\": "
         "4294967296}]}",
         "Int32 out of range"},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"String\"}]}",
         "unknown value type String"},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"DateTime\", "
         "\"raw\": "
         "\"0x3fffffffffffffff\"}]}",
         "DateTime without a valid raw value"},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"PetList\", "
         "\"ref\": 4}]}",
         "reference to an unknown list"},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"PetList\", "
         "\"id\": 1, "
         "\"size\": 2, \"version\": 0, \"items\": [null]}]}",
         "list size does not fit its items"},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"null\"}, "
         "{\"key\": \"a\", "
         "\"type\": \"null\"}]}",
         "inconsistent dictionary: duplicate key"},
        {std::string(10000, '[') + std::string(10000, ']'), "nested too deeply"},
        // Fields we would not read back are refused, not dropped at the next save: most are typing slips.
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [], \"Coins\": 5}",
         "unknown field \"Coins\" in the store"},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"Speed\", \"type\": \"Single\", "
         "\"bits\": \"0x3f000000\", \"vaule\": 2.0}]}",
         "unknown field \"vaule\" in pair \"Speed\""},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"null\", "
         "\"value\": 5}]}",
         "unknown field \"value\" in pair \"a\""},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"PetList\", "
         "\"id\": 1, \"size\": 1, \"version\": 1, \"items\": [{\"id\": 2, \"bits\": \"0x41f00000\", "
         "\"awake\": 5}]}]}",
         "unknown field \"awake\" in a pet record"},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"Int32\", "
         "\"value\": 1, \"value\": 2}]}",
         "field \"value\" given twice in one object"},
        {"{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": [{\"key\": \"a\", \"type\": \"DateTime\", "
         "\"value\": \"2030-01-01T00:00:00.0000000\", \"raw\": \"0x08d7d6e5b0c4e000\"}]}",
         "DateTime text \"2030-01-01T00:00:00.0000000\" does not match its raw value"},
        {std::string(Nrbf::kMaxFileBytes + 1, ' '), Nrbf::kTooLargeError},
    };
    for (const auto& [text, error] : cases) {
        auto r = JsonStoreFormat::Read(text);
        // Only the first 80 characters go into a failure message, because the nested and oversized
        // texts would flood the output.
        EXPECT_FALSE(r.data) << text.substr(0, 80);
        EXPECT_EQ(r.error, error) << text.substr(0, 80);
    }
}

TEST(JsonStoreFormat, HashSizeIsOnlyAHint) {
    // Pairs are the data; a bucket count that cannot hold them (or none at all) must not lose them.
    std::string pairs;
    // Yields k0 to k4 with the values 0, 10, 20, 30 and 40; the separator is left out before the
    // first pair.
    for (int i = 0; i < 5; ++i)
        pairs += std::string(i ? ", " : "") + "{\"key\": \"k" + std::to_string(i) +
                 "\", \"type\": \"Int32\", " + "\"value\": " + std::to_string(i * 10) + "}";
    DataDict added;  // what adding the same pairs one by one to a new store gives
    for (int i = 0; i < 5; ++i) added.SetData("k" + std::to_string(i), i * 10);
    for (const std::string hint : {"0", "-4", "1", "3", "2147483647"}) {
        const std::string text =
            "{\"Version\": 9, \"HashSize\": " + hint + ", \"KeyValuePairs\": [" + pairs + "]}";
        auto r = JsonStoreFormat::Read(text);
        ASSERT_TRUE(r.data) << hint << ": " << r.error;
        EXPECT_EQ(r.data->Dict().Count(), 5) << hint;
        // The version is taken from the text, not counted up from the five insertions.
        EXPECT_EQ(r.data->Dict().Version(), 9) << hint;
        EXPECT_GE(r.data->Dict().HashSize(), 5) << hint;
        // The default of -1 is none of the stored values, so a lost key cannot pass as found.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(r.data->GetData("k" + std::to_string(i), -1), i * 10) << hint;
        // Zero, negative and absurdly large counts must end in the table size that plain adding
        // gives. For 1 and 3 only the lower bound above is required.
        if (hint == "0" || hint == "-4" || hint == "2147483647") {
            EXPECT_EQ(r.data->Dict().HashSize(), added.Dict().HashSize()) << hint;
        }
        // And the next save keeps them.
        auto again = JsonStoreFormat::Read(JsonStoreFormat::Write(*r.data));
        ASSERT_TRUE(again.data);
        EXPECT_EQ(CanonicalDump(*again.data), CanonicalDump(*r.data)) << hint;
    }
    // With no pairs, no bucket count still means a store that never held a key.
    auto empty = JsonStoreFormat::Read("{\"Version\": 0, \"HashSize\": 0, \"KeyValuePairs\": []}");
    ASSERT_TRUE(empty.data);
    EXPECT_EQ(empty.data->Dict().HashSize(), 0);
}

TEST(JsonStoreFormat, EditedReadableNumbersWinOverStaleBits) {
    // The bits given for speed, gold and the pet stand for 0.5, 1500 and 30, so a result of 2,
    // 9999 or 45 can only come from the readable number. The "nan" pair has null as its readable
    // value and falls back to its bits, and "plain" has no bits at all.
    const std::string text =
        "{\"Version\": 1, \"HashSize\": 3, \"KeyValuePairs\": ["
        "{\"key\": \"speed\", \"type\": \"Single\", \"value\": 2.0, \"bits\": \"0x3f000000\"},"
        "{\"key\": \"gold\", \"type\": \"Double\", \"value\": 9999, \"bits\": \"0x4097700000000000\"},"
        "{\"key\": \"nan\", \"type\": \"Single\", \"value\": null, \"bits\": \"0x7fc12345\"},"
        "{\"key\": \"plain\", \"type\": \"Single\", \"value\": 0.25},"
        "{\"key\": \"pets\", \"type\": \"PetList\", \"id\": 1, \"size\": 1, \"version\": 1, \"items\": ["
        "{\"id\": 2, \"AwakeTimeRemain\": 45.0, \"bits\": \"0x41f00000\"}]}]}";
    auto r = JsonStoreFormat::Read(text);
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->GetData("speed", 0.0f), 2.0f);
    EXPECT_EQ(r.data->GetData("gold", 0.0), 9999.0);
    const float nan = r.data->GetData("nan", 0.0f);
    // A NaN is unequal to itself, so its payload has to be compared as an integer.
    std::uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    EXPECT_EQ(nanBits, 0x7fc12345u);
    EXPECT_EQ(r.data->GetData("plain", 0.0f), 0.25f);
    EXPECT_EQ(r.data->GetData<PetAliveListPtr>("pets", nullptr)->At(0)->AwakeTimeRemain, 45.0f);
}
