// Writes a DataDict exactly as the runtime's binary formatter does: objects are numbered in the order they
// are first referenced, written in that order from a queue (breadth first), strings and structs inline at
// the point of use (structs with negative numbers), and each type's full member description only the first
// time, later objects of that type pointing back at it.
#include <cstring>
#include <deque>
#include <unordered_map>

#include "persistence/nrbf.h"
#include "persistence/nrbf_names.h"
#include "persistence/nrbf_records.h"

namespace DataManager::Nrbf {
namespace {

constexpr std::int32_t kLibraryId = 2;

class Out {
  public:
    std::vector<std::uint8_t> bytes;

    void U8(std::uint8_t v) { bytes.push_back(v); }
    void I32(std::int32_t v) { U64(static_cast<std::uint32_t>(v), 4); }
    void U64(std::uint64_t v, int n = 8) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Str(std::string_view s) {
        std::size_t n = s.size();
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            bytes.push_back(b);
        } while (n);
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

std::uint32_t FloatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
std::uint64_t DoubleBits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

// Objects that get their own record, identified by address.
enum class Kind {
    Key,
    Dictionary,
    Comparer,
    PairArray,
    PetList,
    SessionList,
    PetArray,
    SessionArray,
    Pet,
    Session
};
struct Pending {
    Kind kind;
    const void* ptr;
};

// Stand-ins for the runtime's shared empty backing arrays: every list with no capacity points at the one
// empty array of its element type, so they are written once and referenced after.
const char kEmptyPetArray = 0;
const char kEmptySessionArray = 0;
const char kComparerObject = 0;

class Writer {
  public:
    explicit Writer(const DataDict& data) : _data(data) {}

    std::vector<std::uint8_t> Run() {
        // Size the tables once: every record and list gets an entry, and the output is about 20 bytes each.
        std::size_t objects = 16;
        _data.Dict().ForEach([&](const std::string&, const StoreValue& v) {
            ++objects;
            if (const auto* p = std::get_if<PetAliveListPtr>(&v); p && *p)
                objects += static_cast<std::size_t>((*p)->Count());
            if (const auto* q = std::get_if<SessionListPtr>(&v); q && *q)
                objects += static_cast<std::size_t>((*q)->Count());
        });
        _ids.Reserve(objects);
        _o.bytes.reserve(objects * 24 + 2048);
        const std::int32_t rootId = _next++;
        _o.U8(RecordType::SerializedStreamHeader);
        _o.I32(rootId);
        _o.I32(-1);
        _o.I32(1);
        _o.I32(0);
        _o.U8(RecordType::BinaryLibrary);
        _o.I32(_next++);  // always kLibraryId: the root is the first object of our library
        _o.Str(kLibraryName);
        WriteRoot(rootId);
        while (!_queue.empty()) {
            const Pending p = _queue.front();
            _queue.pop_front();
            WriteObject(p);
        }
        _o.U8(RecordType::MessageEnd);
        return std::move(_o.bytes);
    }

  private:
    // Reference to obj: its number, allocated and queued at first sight.
    // The formatter spends a number whenever it looks up an object that already has one and is not the
    // object it looked up last (its id cache only remembers that one), so we must too, or the numbers of
    // everything written later drift.
    void Ref(Kind kind, const void* ptr) {
        const ObjectKey key{ptr, kind};
        auto [slot, fresh] = _ids.Emplace(key);
        if (fresh) {
            *slot = _next++;
            _queue.push_back({kind, ptr});
        } else if (!(key == _lastLookup)) {
            ++_next;
        }
        _lastLookup = key;
        _o.U8(RecordType::MemberReference);
        _o.I32(*slot);
    }
    std::int32_t IdOf(Kind kind, const void* ptr) const { return _ids.At(ObjectKey{ptr, kind}); }

    // First object of a type: full description; afterwards a pointer back to that first object.
    bool Metadata(Kind kind, std::int32_t id) {
        auto [it, fresh] = _metadata.emplace(static_cast<int>(kind), id);
        if (fresh) return true;
        _o.U8(RecordType::ClassWithId);
        _o.I32(id);
        _o.I32(it->second);
        return false;
    }

    void WriteRoot(std::int32_t id) {
        _o.U8(RecordType::ClassWithMembersAndTypes);
        _o.I32(id);
        _o.Str(Names::kDataDict);
        _o.I32(1);
        _o.Str("_dict");
        _o.U8(BinaryType::SystemClass);
        _o.Str(Names::kDictionary);
        _o.I32(kLibraryId);
        Ref(Kind::Dictionary, &_data.Dict());
    }

    void WriteObject(const Pending& p) {
        switch (p.kind) {
            case Kind::Key:
                return;  // keys are written inline, never queued
            case Kind::Dictionary:
                return WriteDictionary(*static_cast<const StoreDictionary*>(p.ptr));
            case Kind::Comparer:
                _o.U8(RecordType::SystemClassWithMembersAndTypes);
                _o.I32(IdOf(p.kind, p.ptr));
                _o.Str(Names::kComparer);
                _o.I32(0);
                return;
            case Kind::PairArray:
                return WritePairs();
            case Kind::PetList:
                return WriteList(*static_cast<const PetAliveList*>(p.ptr), p.ptr, Kind::PetArray);
            case Kind::SessionList:
                return WriteList(*static_cast<const SessionList*>(p.ptr), p.ptr, Kind::SessionArray);
            case Kind::PetArray:
                return WriteItems<Pet::PetAliveData>(p.ptr, Kind::Pet, Names::kPetAliveData);
            case Kind::SessionArray:
                return WriteItems<Packs::NotificationManager::SessionData>(p.ptr, Kind::Session,
                                                                           Names::kSessionData);
            case Kind::Pet:
                return WritePet(*static_cast<const Pet::PetAliveData*>(p.ptr), p.ptr);
            case Kind::Session:
                return WriteSession(*static_cast<const Packs::NotificationManager::SessionData*>(p.ptr),
                                    p.ptr);
        }
    }

    void WriteDictionary(const StoreDictionary& d) {
        const bool hasTable =
            d.HashSize() != 0;  // a dictionary that never held a key has no table and no pairs
        _o.U8(RecordType::SystemClassWithMembersAndTypes);
        _o.I32(IdOf(Kind::Dictionary, &d));
        _o.Str(Names::kDictionary);
        _o.I32(hasTable ? 4 : 3);
        _o.Str("Version");
        _o.Str("Comparer");
        _o.Str("HashSize");
        if (hasTable) _o.Str("KeyValuePairs");
        _o.U8(BinaryType::Primitive);
        _o.U8(BinaryType::SystemClass);
        _o.U8(BinaryType::Primitive);
        if (hasTable) _o.U8(BinaryType::SystemClass);
        _o.U8(PrimitiveType::Int32);
        _o.Str(Names::kComparer);
        _o.U8(PrimitiveType::Int32);
        if (hasTable) _o.Str(Names::kKeyValuePairArray);
        _o.I32(d.Version());
        Ref(Kind::Comparer, &kComparerObject);
        _o.I32(d.HashSize());
        if (hasTable) Ref(Kind::PairArray, &_pairsMarker);
    }

    void WritePairs() {
        const StoreDictionary& d = _data.Dict();
        _o.U8(RecordType::BinaryArray);
        _o.I32(IdOf(Kind::PairArray, &_pairsMarker));
        _o.U8(ArrayShape::Single);
        _o.I32(1);
        _o.I32(d.Count());
        _o.U8(BinaryType::SystemClass);
        _o.Str(Names::kKeyValuePair);
        std::int32_t pairMeta = 0;
        d.ForEach([&](const std::string& key, const StoreValue& value) {
            const std::int32_t id = -(_next++);
            if (pairMeta == 0) {
                pairMeta = id;
                _o.U8(RecordType::SystemClassWithMembersAndTypes);
                _o.I32(id);
                _o.Str(Names::kKeyValuePair);
                _o.I32(2);
                _o.Str("key");
                _o.Str("value");
                _o.U8(BinaryType::String);
                // The pair type is described once, from the first pair, and the formatter takes the value
                // member's type from that pair's value: a date there makes it the date class (the dates
                // themselves are still written boxed), anything else leaves it Object. Every later pair
                // shares the description, whatever it holds.
                if (std::holds_alternative<Platform::DateTime>(value)) {
                    _o.U8(BinaryType::SystemClass);
                    _o.Str(Names::kDateTime);
                } else {
                    _o.U8(BinaryType::Object);
                }
            } else {
                _o.U8(RecordType::ClassWithId);
                _o.I32(id);
                _o.I32(pairMeta);
            }
            _o.U8(RecordType::BinaryObjectString);
            _o.I32(_next++);
            _lastLookup = ObjectKey{&key, Kind::Key};
            _o.Str(key);
            WriteValue(value);
        });
    }

    void Boxed(std::uint8_t type) {
        _o.U8(RecordType::MemberPrimitiveTyped);
        _o.U8(type);
    }

    void WriteValue(const StoreValue& v) {
        switch (v.index()) {
            case 0:
                _o.U8(RecordType::ObjectNull);
                return;
            case 1:
                Boxed(PrimitiveType::Int32);
                _o.I32(std::get<std::int32_t>(v));
                return;
            case 2:
                Boxed(PrimitiveType::Boolean);
                _o.U8(std::get<bool>(v) ? 1 : 0);
                return;
            case 3:
                Boxed(PrimitiveType::Single);
                _o.U64(FloatBits(std::get<float>(v)), 4);
                return;
            case 4:
                Boxed(PrimitiveType::Double);
                _o.U64(DoubleBits(std::get<double>(v)));
                return;
            case 5:
                Boxed(PrimitiveType::DateTime);
                _o.U64(std::get<Platform::DateTime>(v).Raw());
                return;
            case 6: {
                const auto& list = std::get<PetAliveListPtr>(v);
                if (!list) return _o.U8(RecordType::ObjectNull);
                return Ref(Kind::PetList, list.get());
            }
            default: {
                const auto& list = std::get<SessionListPtr>(v);
                if (!list) return _o.U8(RecordType::ObjectNull);
                return Ref(Kind::SessionList, list.get());
            }
        }
    }

    template <typename List>
    void WriteList(const List& list, const void* self, Kind arrayKind) {
        const bool pets = arrayKind == Kind::PetArray;
        const std::int32_t id = IdOf(pets ? Kind::PetList : Kind::SessionList, self);
        if (Metadata(pets ? Kind::PetList : Kind::SessionList, id)) {
            _o.U8(RecordType::SystemClassWithMembersAndTypes);
            _o.I32(id);
            _o.Str(pets ? Names::kPetList : Names::kSessionList);
            _o.I32(3);
            _o.Str("_items");
            _o.Str("_size");
            _o.Str("_version");
            _o.U8(BinaryType::Class);
            _o.U8(BinaryType::Primitive);
            _o.U8(BinaryType::Primitive);
            _o.Str(pets ? Names::kPetAliveDataArray : Names::kSessionDataArray);
            _o.I32(kLibraryId);
            _o.U8(PrimitiveType::Int32);
            _o.U8(PrimitiveType::Int32);
        }
        const void* items = list.Capacity() == 0
                                ? static_cast<const void*>(pets ? &kEmptyPetArray : &kEmptySessionArray)
                                : static_cast<const void*>(&list.RawItems());
        _arrays.emplace(items, &list.RawItems());
        Ref(arrayKind, items);
        _o.I32(list.Count());
        _o.I32(list.Version());
    }

    template <typename T>
    void WriteItems(const void* key, Kind itemKind, const char* elementName) {
        const auto& items = *static_cast<const std::vector<std::shared_ptr<T>>*>(_arrays.at(key));
        _o.U8(RecordType::BinaryArray);
        _o.I32(IdOf(itemKind == Kind::Pet ? Kind::PetArray : Kind::SessionArray, key));
        _o.U8(ArrayShape::Single);
        _o.I32(1);
        _o.I32(static_cast<std::int32_t>(items.size()));
        _o.U8(BinaryType::Class);
        _o.Str(elementName);
        _o.I32(kLibraryId);
        std::size_t i = 0;
        while (i < items.size()) {
            if (items[i]) {
                Ref(itemKind, items[i].get());
                ++i;
                continue;
            }
            std::size_t run = 0;
            while (i < items.size() && !items[i]) ++run, ++i;
            if (run == 1) {
                _o.U8(RecordType::ObjectNull);
            } else if (run < 256) {
                _o.U8(RecordType::ObjectNullMultiple256);
                _o.U8(static_cast<std::uint8_t>(run));
            } else {
                _o.U8(RecordType::ObjectNullMultiple);
                _o.I32(static_cast<std::int32_t>(run));
            }
        }
    }

    void WritePet(const Pet::PetAliveData& pet, const void* self) {
        const std::int32_t id = IdOf(Kind::Pet, self);
        if (Metadata(Kind::Pet, id)) {
            _o.U8(RecordType::ClassWithMembersAndTypes);
            _o.I32(id);
            _o.Str(Names::kPetAliveData);
            _o.I32(1);
            _o.Str("AwakeTimeRemain");
            _o.U8(BinaryType::Primitive);
            _o.U8(PrimitiveType::Single);
            _o.I32(kLibraryId);
        }
        _o.U64(FloatBits(pet.AwakeTimeRemain), 4);
    }

    void WriteSession(const Packs::NotificationManager::SessionData& s, const void* self) {
        const std::int32_t id = IdOf(Kind::Session, self);
        if (Metadata(Kind::Session, id)) {
            _o.U8(RecordType::ClassWithMembersAndTypes);
            _o.I32(id);
            _o.Str(Names::kSessionData);
            _o.I32(2);
            _o.Str("time");
            _o.Str("length");
            _o.U8(BinaryType::Primitive);
            _o.U8(BinaryType::Primitive);
            _o.U8(PrimitiveType::DateTime);
            _o.U8(PrimitiveType::TimeSpan);
            _o.I32(kLibraryId);
        }
        _o.U64(s.time.Raw());
        _o.U64(static_cast<std::uint64_t>(s.length.Ticks()));
    }

    const DataDict& _data;
    const char _pairsMarker = 0;
    Out _o;
    std::int32_t _next = 1;
    // Keyed by address and kind: a list and its backing vector can share an address. Open addressing: a
    // big store has hundreds of thousands of records, and node-based maps spend most of their time in malloc.
    struct ObjectKey {
        const void* ptr;
        Kind kind;
        bool operator==(const ObjectKey&) const = default;
    };
    class IdTable {
      public:
        void Reserve(std::size_t n) {
            std::size_t cap = 64;
            while (cap < n * 2) cap <<= 1;
            if (cap > _slots.size()) Rehash(cap);
        }
        // The id slot for key, and whether it was just added (its id is then 0).
        std::pair<std::int32_t*, bool> Emplace(const ObjectKey& key) {
            if ((_size + 1) * 2 > _slots.size()) Rehash(_slots.empty() ? 64 : _slots.size() * 2);
            std::size_t i = Hash(key) & (_slots.size() - 1);
            while (_slots[i].used) {
                if (_slots[i].key == key) return {&_slots[i].id, false};
                i = (i + 1) & (_slots.size() - 1);
            }
            _slots[i] = {key, 0, true};
            ++_size;
            return {&_slots[i].id, true};
        }
        std::int32_t At(const ObjectKey& key) const {
            std::size_t i = Hash(key) & (_slots.size() - 1);
            while (!(_slots[i].key == key)) i = (i + 1) & (_slots.size() - 1);
            return _slots[i].id;
        }

      private:
        struct Slot {
            ObjectKey key{nullptr, Kind::Key};
            std::int32_t id = 0;
            bool used = false;
        };
        static std::size_t Hash(const ObjectKey& k) {
            auto h =
                static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k.ptr)) * 0x9E3779B97F4A7C15ull;
            return static_cast<std::size_t>((h >> 17) ^ (h >> 41) ^ static_cast<std::uint64_t>(k.kind));
        }
        void Rehash(std::size_t cap) {
            std::vector<Slot> old = std::move(_slots);
            _slots.assign(cap, Slot{});
            _size = 0;
            for (const Slot& s : old)
                if (s.used) *Emplace(s.key).first = s.id;
        }
        std::vector<Slot> _slots;
        std::size_t _size = 0;
    };
    IdTable _ids;
    ObjectKey _lastLookup{nullptr, Kind::Key};
    std::unordered_map<int, std::int32_t> _metadata;
    std::unordered_map<const void*, const void*> _arrays;  // array identity -> the backing vector to write
    std::deque<Pending> _queue;
};

}  // namespace

std::vector<std::uint8_t> Write(const DataDict& data) {
    return Writer(data).Run();
}

}  // namespace DataManager::Nrbf
