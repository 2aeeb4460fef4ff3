#include "persistence/nrbf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "persistence/nrbf_names.h"
#include "persistence/store_dump.h"
#include "support/slow_build.h"

using namespace DataManager;
using Platform::DateTime;

namespace {

// Holds the value kinds the format supports together with the sharing that has to survive: one
// record twice in a list, one list under two keys, and two separate empty lists that must not be
// merged. Several tests search these bytes for fixed object ids, so changing the order or number
// of entries can move the patterns they look for.
DataDict SampleStore() {
    DataDict d;
    d.SetData("level", 12);
    d.SetData("music", true);
    std::uint32_t nanBits = 0x7fc12345;
    float nan;
    std::memcpy(&nan, &nanBits, 4);
    d.SetData("nan", nan);
    d.SetData("gold", 1500.25);
    d.SetData("spin", *DateTime::FromRaw(0xc8d7d6e5b0c4e000ull));  // local, ambiguous-DST kind bits
    d.SetData("gone", std::monostate{});
    auto pets = std::make_shared<PetAliveList>();
    pets->Add(std::make_shared<Pet::PetAliveData>(30.0f));
    pets->Add(pets->At(0));  // the same record twice
    d.SetData("PetAliveData1", pets);
    d.SetData("alias", pets);
    auto sessions = std::make_shared<SessionList>();
    sessions->Add(std::make_shared<Packs::NotificationManager::SessionData>(
        DateTime(2024, 5, 1, 12, 30, 0), Platform::TimeSpan::FromMinutes(3)));
    d.SetData("Sessions", sessions);
    d.SetData("empty1", std::make_shared<PetAliveList>());
    d.SetData("empty2", std::make_shared<PetAliveList>());
    // A removal followed by a new key gives a table with a history, which a loader that rebuilds
    // it has to flatten without changing the order.
    d.Dict().Remove("music");
    d.SetData("late", 7);
    return d;
}

std::vector<std::uint8_t> Bytes(const DataDict& d) {
    return Nrbf::Write(d);
}

// Overwrites four bytes in place in the byte order of the machine, which must be little-endian to
// match the stream. There is no bounds check: at + 4 must not exceed the size.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// Returns the offset of the first match, or npos. Patterns containing zero bytes must be built
// with an explicit length, or the string would end at the first zero.
std::size_t Find(const std::vector<std::uint8_t>& b, const std::string& s) {
    const auto it = std::search(b.begin(), b.end(), s.begin(), s.end());
    return it == b.end() ? std::string::npos : static_cast<std::size_t>(it - b.begin());
}

}  // namespace

TEST(Nrbf, RoundTripKeepsEveryBitAndTheSharing) {
    const DataDict original = SampleStore();
    auto r = Nrbf::Read(Bytes(original));
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(CanonicalDump(*r.data), CanonicalDump(original));
    // Loading rebuilds the table: the freed slot is gone but the order and Version stay.
    EXPECT_EQ(r.data->Dict().FreeCount(), 0);
    auto pets = r.data->GetData<PetAliveListPtr>("PetAliveData1", nullptr);
    // Comparing the shared pointers tests identity, so two equal copies of the list would fail.
    EXPECT_EQ(pets, r.data->GetData<PetAliveListPtr>("alias", nullptr));
    EXPECT_EQ(pets->At(0), pets->At(1));
    // Saving what was loaded gives the same bytes again.
    EXPECT_EQ(Bytes(*r.data), Bytes(*Nrbf::Read(Bytes(*r.data)).data));
}

TEST(Nrbf, BytesAfterTheEndRecordAreIgnored) {
    auto bytes = Bytes(SampleStore());
    const std::size_t end = bytes.size();
    bytes.insert(bytes.end(), {0x05, 0xff, 0x00, 0x13, 0x37});  // the tail of an older, longer save
    auto r = Nrbf::Read(bytes);
    ASSERT_TRUE(r.data) << r.error;
    // The reported end lies just after the end record, so a caller can tell the stream from
    // leftovers behind it.
    EXPECT_EQ(r.endOffset, end);
}

TEST(Nrbf, EveryTruncationIsRefusedCleanly) {
    const auto bytes = Bytes(SampleStore());
    // Runs from the empty input up to the stream that lacks only its final byte, the end record.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        auto r = Nrbf::Read({bytes.data(), n});
        EXPECT_FALSE(r.data) << "prefix of " << n << " bytes";
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(Nrbf, HostileEditsAreRefused) {
    const auto good = Bytes(SampleStore());
    // One change to a good stream and the exact error it must cause. The exact text matters,
    // because a stream refused for some other reason would otherwise pass.
    struct Edit {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> apply;
        const char* error;
    };
    const std::size_t dictName = Find(good, "DataManager.BaseDataStorage.DataDict");
    // The pattern is five bytes long and HashSize follows directly, hence the + 5.
    const std::size_t hashSize =
        Find(good, std::string("\x09\x04\x00\x00\x00", 5)) + 5;  // after Comparer's reference
    const std::vector<Edit> edits = {
        {"no header", [](auto& b) { b[0] = 0x01; }, "not a binary object stream (no header)"},
        {"other root type", [&](auto& b) { b[dictName] = 'X'; }, "the root object is not a DataDict"},
        {"negative HashSize", [&](auto& b) { Put32(b, hashSize, -5); },
         "inconsistent dictionary: negative HashSize"},
        {"no HashSize but pairs", [&](auto& b) { Put32(b, hashSize, 0); },
         "inconsistent dictionary: pairs present but no HashSize"},
        {"absurd HashSize", [&](auto& b) { Put32(b, hashSize, 0x7fffffff); },
         "inconsistent dictionary: HashSize too large"},
        {"huge array",
         [&](auto& b) {
             // The array length comes right after the ten matched bytes. It is judged against the
             // size of the file, so a false length is refused instead of being used to reserve
             // memory.
             Put32(b, Find(b, std::string("\x07\x05\x00\x00\x00\x00\x01\x00\x00\x00", 10)) + 10, 0x7ffffff0);
         },
         "array larger than the file can hold"},
        {"unknown record", [&](auto& b) { b[Find(b, std::string("\x06\x07\x00\x00\x00", 5))] = 0x16; },
         "unexpected record type"},
        {"dangling reference",
         [&](auto& b) { Put32(b, Find(b, std::string("\x09\x03\x00\x00\x00", 5)) + 1, 999); },
         "reference to an object that is not in the file"},
        // The root class record ends with the id of its library, right after the dictionary's type name.
        {"class from an undefined library",
         [&](auto& b) {
             // The library id comes directly after the type name, so skipping the length of the
             // name lands on it.
             Put32(b, Find(b, Nrbf::Names::kDictionary) + std::strlen(Nrbf::Names::kDictionary), 7);
         },
         "class from a library that is not in the file"},
        {"member type from an undefined library",
         [&](auto& b) {
             Put32(b, Find(b, Nrbf::Names::kPetAliveDataArray) + std::strlen(Nrbf::Names::kPetAliveDataArray),
                   9);
         },
         "class from a library that is not in the file"},
        {"library defined twice",
         [&](auto& b) {
             // Goes in before the last byte, which is the end record; anything placed after it
             // would be ignored as an old tail.
             b.insert(b.end() - 1, {0x0c, 0x02, 0x00, 0x00, 0x00, 0x01, 'x'});
         },
         "two libraries with one id"},
    };
    for (const Edit& e : edits) {
        // Each edit gets its own copy, so the offsets worked out from the good stream stay correct
        // and edits do not add up.
        auto bytes = good;
        e.apply(bytes);
        auto r = Nrbf::Read(bytes);
        EXPECT_FALSE(r.data) << e.name;
        EXPECT_EQ(r.error, e.error) << e.name;
    }
}

TEST(Nrbf, SharedClassDescriptionsPointAtTheRecordThatCarriesThem) {
    // Three pets: the first record carries the pet class's description, the other two point back at it.
    // Pointing back at the second instead (a record without a description) is refused, as the runtime does.
    DataDict d;
    auto pets = std::make_shared<PetAliveList>();
    for (float f : {1.0f, 2.0f, 3.0f}) pets->Add(std::make_shared<Pet::PetAliveData>(f));
    d.SetData("Herd", pets);
    const auto good = Bytes(d);
    // The pet array's elements follow its element class (name, library id): three references, ids a b c.
    const std::string elementClass = std::string("\x04\x10") + Nrbf::Names::kPetAliveData;
    std::size_t at = Find(good, elementClass);
    ASSERT_NE(at, std::string::npos);
    at += elementClass.size() + 4;
    std::int32_t ids[3] = {};
    for (std::int32_t& id : ids) {
        ASSERT_EQ(good[at], 0x09);
        std::memcpy(&id, &good[at + 1], 4);
        at += 5;
    }
    std::string third = "\x01";
    third.append(reinterpret_cast<const char*>(&ids[2]), 4).append(reinterpret_cast<const char*>(&ids[0]), 4);
    const std::size_t record = Find(good, third);
    ASSERT_NE(record, std::string::npos);
    auto r = Nrbf::Read(good);
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(CanonicalDump(*r.data), CanonicalDump(d));
    auto bad = good;
    Put32(bad, record + 5, ids[1]);
    r = Nrbf::Read(bad);
    EXPECT_FALSE(r.data);
    EXPECT_EQ(r.error, "class refers to a description that is not there");
}

TEST(Nrbf, ReferenceCyclesAndWrongShapesFailWithoutLooping) {
    // The root's _dict member pointing back at the root itself.
    auto bytes = Bytes(DataDict());
    const std::size_t ref = Find(bytes, std::string("\x09\x03\x00\x00\x00", 5));
    // Must stop the test here, because writing at an offset based on npos would land outside the
    // buffer.
    ASSERT_NE(ref, std::string::npos);
    // Object 1 is the root itself. The error expected below is about its shape, so the loop is
    // caught by checking what the reference leads to.
    Put32(bytes, ref + 1, 1);
    auto r = Nrbf::Read(bytes);
    EXPECT_FALSE(r.data);
    EXPECT_EQ(r.error, "_dict is not a string-to-object dictionary");
}

TEST(Nrbf, DeepNestingIsRefused) {
    // A chain of inline class records, each holding the next as its only object member.
    std::vector<std::uint8_t> b = {0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0};
    // Writes a one-byte length before the text, which is enough for strings shorter than 128
    // bytes.
    auto str = [&](const std::string& s) {
        b.push_back(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    };
    // The chain is 200 records deep and otherwise well formed, closed by a null and the end
    // record, so depth is the only reason to refuse it. Without a limit a recursive reader could
    // run out of stack on such input.
    for (int i = 0; i < 200; ++i) {
        b.push_back(4);
        const std::int32_t id = i + 1;
        b.insert(b.end(), reinterpret_cast<const std::uint8_t*>(&id),
                 reinterpret_cast<const std::uint8_t*>(&id) + 4);
        str("N");
        b.insert(b.end(), {1, 0, 0, 0});
        str("m");
        b.push_back(2);  // Object
    }
    b.push_back(10);
    b.push_back(11);
    auto r = Nrbf::Read(b);
    EXPECT_FALSE(r.data);
    EXPECT_EQ(r.error, "objects nested too deeply");
}

TEST(Nrbf, DateBeyondTheLastDayIsRefused) {
    DataDict d;
    d.SetData("when", DateTime::MaxValue());
    auto bytes = Bytes(d);
    auto r = Nrbf::Read(bytes);
    // The largest date itself must load; this shows that the limit is inclusive before one tick
    // more is tried.
    ASSERT_TRUE(r.data);
    // Bump the stored ticks past MaxTicks (the boxed value sits right before the end record).
    const std::uint64_t tooLate = static_cast<std::uint64_t>(DateTime::MaxTicks) + 1;
    // Eight bytes of date and one byte of end record make up the last nine bytes. This holds
    // because the store has a single pair.
    std::memcpy(bytes.data() + bytes.size() - 9, &tooLate, 8);
    r = Nrbf::Read(bytes);
    EXPECT_FALSE(r.data);
    EXPECT_EQ(r.error, "date-time out of range");
}

TEST(Nrbf, EmptyDictionaryHasNoPairsMember) {
    const auto fresh = Bytes(DataDict());
    EXPECT_EQ(Find(fresh, "KeyValuePairs"), std::string::npos);
    DataDict emptied;
    emptied.SetData("x", 1);
    emptied.Dict().Remove("x");
    const auto bytes = Bytes(emptied);
    EXPECT_NE(Find(bytes, "KeyValuePairs"), std::string::npos);
    auto r = Nrbf::Read(bytes);
    ASSERT_TRUE(r.data);
    // A table that once held a key keeps its three buckets, and the version counts both the add
    // and the remove. This is how it differs from a new store, which writes no pairs member at
    // all.
    EXPECT_EQ(r.data->Dict().HashSize(), 3);
    EXPECT_EQ(r.data->Dict().Version(), 2);
}

TEST(Nrbf, PairTypeDescriptionFollowsTheFirstValue) {
    // The formatter describes the key-value pair type from the first pair only: a date there types the value
    // member as the date class, anything else as Object; later pairs share that description.
    const std::string asDate = std::string("\x03key\x05value\x01\x03\x0fSystem.DateTime", 27);
    const std::string asObject = std::string("\x03key\x05value\x01\x02", 12);
    struct Case {
        const char* name;
        StoreValue first;
        // Refers to one of the two strings above, so they have to outlive the list of cases.
        const std::string& expected;
    };
    const std::vector<Case> cases = {
        {"local date", DateTime(2024, 5, 1, 10, 0, 0, Platform::DateTimeKind::Local), asDate},
        {"utc date", DateTime(2024, 5, 1, 10, 0, 0, Platform::DateTimeKind::Utc), asDate},
        {"unspecified date", DateTime(2024, 5, 1, 10, 0, 0), asDate},
        {"int", std::int32_t{5}, asObject},
        {"bool", true, asObject},
        {"float", 1.5f, asObject},
        {"double", 2.5, asObject},
        {"null", std::monostate{}, asObject},
        {"list", std::make_shared<PetAliveList>(), asObject},
    };
    for (const Case& c : cases) {
        DataDict d;
        d.SetData("first", c.first);
        // A date in second place checks that it survives even when the first pair has described
        // the member as Object.
        d.SetData("date", DateTime(2024, 1, 1, 0, 0, 0, Platform::DateTimeKind::Utc));
        d.SetData("level", 3);
        const auto bytes = Bytes(d);
        EXPECT_NE(Find(bytes, c.expected), std::string::npos) << c.name;
        auto r = Nrbf::Read(bytes);
        ASSERT_TRUE(r.data) << c.name << ": " << r.error;
        EXPECT_EQ(CanonicalDump(*r.data), CanonicalDump(d)) << c.name;
        // No key was removed from this store, so saving it again must give the original bytes
        // themselves.
        EXPECT_EQ(Bytes(*r.data), bytes) << c.name;
    }
}

TEST(Nrbf, LibraryRecordsMayComeAnywhereBeforeTheEnd) {
    auto bytes = Bytes(SampleStore());
    // The position before the final byte keeps the record inside the stream. Unlike a second
    // library with a known id, a new id that nothing refers to is accepted.
    bytes.insert(bytes.end() - 1, {0x0c, 0x32, 0x00, 0x00, 0x00, 0x01, 'x'});  // an unused library, id 50
    auto r = Nrbf::Read(bytes);
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(CanonicalDump(*r.data), CanonicalDump(SampleStore()));
}

TEST(Nrbf, StreamsOverTheSizeLimitAreRefused) {
    // A good store padded with an old tail up to the limit still loads; one byte more is refused, so a
    // caller that reads limit + 1 bytes learns the file is too large.
    auto bytes = Bytes(SampleStore());
    bytes.reserve(Nrbf::kMaxFileBytes + 1);
    bytes.resize(Nrbf::kMaxFileBytes, 0);
    EXPECT_TRUE(Nrbf::Read(bytes).data);
    bytes.push_back(0);
    auto r = Nrbf::Read(bytes);
    EXPECT_FALSE(r.data);
    EXPECT_EQ(r.error, Nrbf::kTooLargeError);
}

#ifndef TM_THREAD_SANITIZER
// Bytes asked of operator new on this thread while counting: the reader must not reserve memory for a file
// before it knows the file is a stream.
namespace {
thread_local bool tCounting = false;
thread_local std::size_t tAllocated = 0;
void* CountedNew(std::size_t n) {
    if (tCounting) tAllocated += n;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace
void* operator new(std::size_t n) {
    return CountedNew(n);
}
void* operator new[](std::size_t n) {
    return CountedNew(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return CountedNew(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return CountedNew(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

TEST(Nrbf, FilesThatAreNoStreamCostNoMemory) {
    std::vector<std::uint8_t> zeros(4 << 20, 0);  // a header record byte, then a header of zeros
    std::vector<std::uint8_t> text(4 << 20, 'a');
    const std::vector<std::uint8_t> header = {0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> headerThenJunk(header);
    headerThenJunk.resize(4 << 20, 0x0a);  // a valid header, then nothing but null records
    for (const auto* input : {&zeros, &text, &headerThenJunk}) {
        tAllocated = 0;
        tCounting = true;
        auto r = Nrbf::Read(*input);
        tCounting = false;
        EXPECT_FALSE(r.data);
        EXPECT_LT(tAllocated, 64u << 10) << r.error;
    }
}
#endif
