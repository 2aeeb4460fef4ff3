// Writes a DataDict exactly as the runtime's binary formatter does: objects are numbered in the order they
// are first referenced, written in that order from a queue (breadth first), strings and structs inline at
// the point of use (structs with negative numbers), and each type's full member description only the first
// time, later objects of that type pointing back at it.
//
// The writer works on the flat graph (nrbf_graph.h): every object is a kind and an index, so its number
// lives in a plain array per kind rather than in a map keyed by address, and the output is one buffer
// sized up front from the graph.
#include <cstring>
#include <unordered_map>

#include "persistence/nrbf.h"
#include "persistence/nrbf_graph.h"
#include "persistence/nrbf_names.h"
#include "persistence/nrbf_records.h"

namespace DataManager::Nrbf {
namespace {

constexpr std::int32_t kLibraryId = 2;

class Out {
  public:
    void Reserve(std::size_t n) { _bytes.resize(n); }
    void U8(std::uint8_t v) { *Room(1) = v; }
    void I32(std::int32_t v) { Put(static_cast<std::uint32_t>(v), 4); }
    void U32(std::uint32_t v) { Put(v, 4); }
    void U64(std::uint64_t v) { Put(v, 8); }
    void Str(std::string_view s) {
        std::uint8_t* p = Room(5 + s.size());
        std::size_t n = s.size();
        std::size_t used = 0;
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            p[used++] = b;
        } while (n);
        if (!s.empty()) std::memcpy(p + used, s.data(), s.size());
        _size -= 5 - used;
    }
    std::vector<std::uint8_t> Take() {
        _bytes.resize(_size);
        return std::move(_bytes);
    }

  private:
    void Put(std::uint64_t v, int n) {
        std::uint8_t* p = Room(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // Room for n more bytes, counted as written.
    std::uint8_t* Room(std::size_t n) {
        if (_size + n > _bytes.size()) _bytes.resize(std::max(_bytes.size() * 2, _size + n + 4096));
        std::uint8_t* p = _bytes.data() + _size;
        _size += n;
        return p;
    }
    std::vector<std::uint8_t> _bytes;
    std::size_t _size = 0;
};

// Objects that get their own record. Each kind numbers its objects by index: the single dictionary,
// comparer and pair array are index 0, lists and records their graph index, a list's backing array its
// list's index, and the one shared empty array (every list without capacity points at it, as the
// runtime's lists share one empty array) the index after the last list.
enum class Kind : std::uint8_t {
    Key,
    Dictionary,
    Comparer,
    PairArray,
    PetList,
    SessionList,
    PetArray,
    SessionArray,
    Pet,
    Session,
    Count
};
struct ObjectKey {
    Kind kind = Kind::Key;
    std::uint32_t index = 0;
    bool operator==(const ObjectKey&) const = default;
};

class Writer {
  public:
    explicit Writer(const Graph& g) : _g(g) {
        _ids[static_cast<int>(Kind::Dictionary)].assign(1, 0);
        _ids[static_cast<int>(Kind::Comparer)].assign(1, 0);
        _ids[static_cast<int>(Kind::PairArray)].assign(1, 0);
        _ids[static_cast<int>(Kind::PetList)].assign(g.petLists.size(), 0);
        _ids[static_cast<int>(Kind::SessionList)].assign(g.sessionLists.size(), 0);
        _ids[static_cast<int>(Kind::PetArray)].assign(g.petLists.size() + 1, 0);
        _ids[static_cast<int>(Kind::SessionArray)].assign(g.sessionLists.size() + 1, 0);
        _ids[static_cast<int>(Kind::Pet)].assign(g.pets.size(), 0);
        _ids[static_cast<int>(Kind::Session)].assign(g.sessions.size(), 0);
    }

    std::vector<std::uint8_t> Run() {
        // Every record's size is bounded by its kind, so one buffer sized from the graph holds the output.
        std::size_t bound = 8192 + 110 * (_g.petLists.size() + _g.sessionLists.size()) +
                            5 * (_g.petSlots.size() + _g.sessionSlots.size()) + 13 * _g.pets.size() +
                            25 * _g.sessions.size();
        for (const Graph::Pair& p : _g.pairs) bound += 40 + p.key.size();
        _o.Reserve(bound);
        _queue.reserve(_g.pets.size() + _g.sessions.size() +
                       2 * (_g.petLists.size() + _g.sessionLists.size()) + 8);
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
        for (std::size_t i = 0; i < _queue.size(); ++i) WriteObject(_queue[i]);
        _o.U8(RecordType::MessageEnd);
        return _o.Take();
    }

  private:
    std::int32_t& Slot(ObjectKey key) { return _ids[static_cast<int>(key.kind)][key.index]; }

    // Reference to an object: its number, allocated and queued at first sight.
    // The formatter spends a number whenever it looks up an object that already has one and is not the
    // object it looked up last (its id cache only remembers that one), so we must too, or the numbers of
    // everything written later drift.
    void Ref(Kind kind, std::uint32_t index) {
        const ObjectKey key{kind, index};
        std::int32_t& id = Slot(key);
        if (id == 0) {
            id = _next++;
            _queue.push_back(key);
        } else if (!(key == _lastLookup)) {
            ++_next;
        }
        _lastLookup = key;
        _o.U8(RecordType::MemberReference);
        _o.I32(id);
    }

    // First object of a type: full description; afterwards a pointer back to that first object.
    bool Metadata(Kind kind, std::int32_t id) {
        std::int32_t& first = _metadata[static_cast<int>(kind)];
        if (first == 0) {
            first = id;
            return true;
        }
        _o.U8(RecordType::ClassWithId);
        _o.I32(id);
        _o.I32(first);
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
        Ref(Kind::Dictionary, 0);
    }

    void WriteObject(ObjectKey key) {
        const std::int32_t id = Slot(key);
        switch (key.kind) {
            case Kind::Key:
            case Kind::Count:
                return;  // keys are written inline, never queued
            case Kind::Dictionary:
                return WriteDictionary(id);
            case Kind::Comparer:
                _o.U8(RecordType::SystemClassWithMembersAndTypes);
                _o.I32(id);
                _o.Str(Names::kComparer);
                _o.I32(0);
                return;
            case Kind::PairArray:
                return WritePairs(id);
            case Kind::PetList:
                return WriteList(_g.petLists[key.index], id, true);
            case Kind::SessionList:
                return WriteList(_g.sessionLists[key.index], id, false);
            case Kind::PetArray:
                return WriteItems(key.index, id, true);
            case Kind::SessionArray:
                return WriteItems(key.index, id, false);
            case Kind::Pet:
                return WritePet(_g.pets[key.index], id);
            case Kind::Session:
                return WriteSession(_g.sessions[key.index], id);
        }
    }

    void WriteDictionary(std::int32_t id) {
        const bool hasTable =
            _g.hashSize != 0;  // a dictionary that never held a key has no table and no pairs
        _o.U8(RecordType::SystemClassWithMembersAndTypes);
        _o.I32(id);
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
        _o.I32(_g.version);
        Ref(Kind::Comparer, 0);
        _o.I32(_g.hashSize);
        if (hasTable) Ref(Kind::PairArray, 0);
    }

    void WritePairs(std::int32_t arrayId) {
        _o.U8(RecordType::BinaryArray);
        _o.I32(arrayId);
        _o.U8(ArrayShape::Single);
        _o.I32(1);
        _o.I32(static_cast<std::int32_t>(_g.pairs.size()));
        _o.U8(BinaryType::SystemClass);
        _o.Str(Names::kKeyValuePair);
        std::int32_t pairMeta = 0;
        for (std::uint32_t i = 0; i < _g.pairs.size(); ++i) {
            const Graph::Pair& pair = _g.pairs[i];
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
                if (pair.value.type == Graph::DateTime) {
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
            _lastLookup = ObjectKey{Kind::Key, i};
            _o.Str(pair.key);
            WriteValue(pair.value);
        }
    }

    void Boxed(std::uint8_t type) {
        _o.U8(RecordType::MemberPrimitiveTyped);
        _o.U8(type);
    }

    void WriteValue(const Graph::Value& v) {
        switch (v.type) {
            case Graph::Null:
                _o.U8(RecordType::ObjectNull);
                return;
            case Graph::Int32:
                Boxed(PrimitiveType::Int32);
                _o.U32(static_cast<std::uint32_t>(v.raw));
                return;
            case Graph::Boolean:
                Boxed(PrimitiveType::Boolean);
                _o.U8(v.raw ? 1 : 0);
                return;
            case Graph::Single:
                Boxed(PrimitiveType::Single);
                _o.U32(static_cast<std::uint32_t>(v.raw));
                return;
            case Graph::Double:
                Boxed(PrimitiveType::Double);
                _o.U64(v.raw);
                return;
            case Graph::DateTime:
                Boxed(PrimitiveType::DateTime);
                _o.U64(v.raw);
                return;
            case Graph::PetList:
                return Ref(Kind::PetList, static_cast<std::uint32_t>(v.raw));
            case Graph::SessionList:
                return Ref(Kind::SessionList, static_cast<std::uint32_t>(v.raw));
        }
    }

    void WriteList(const Graph::List& list, std::int32_t id, bool pets) {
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
        const auto& lists = pets ? _g.petLists : _g.sessionLists;
        const auto index = list.capacity == 0 ? static_cast<std::uint32_t>(lists.size())
                                              : static_cast<std::uint32_t>(&list - lists.data());
        Ref(pets ? Kind::PetArray : Kind::SessionArray, index);
        _o.I32(list.size);
        _o.I32(list.version);
    }

    void WriteItems(std::uint32_t listIndex, std::int32_t id, bool pets) {
        const auto& lists = pets ? _g.petLists : _g.sessionLists;
        std::span<const std::int32_t> items;
        if (listIndex < lists.size()) {
            const Graph::List& list = lists[listIndex];
            items = std::span(pets ? _g.petSlots : _g.sessionSlots)
                        .subspan(list.first, static_cast<std::size_t>(list.capacity));
        }
        _o.U8(RecordType::BinaryArray);
        _o.I32(id);
        _o.U8(ArrayShape::Single);
        _o.I32(1);
        _o.I32(static_cast<std::int32_t>(items.size()));
        _o.U8(BinaryType::Class);
        _o.Str(pets ? Names::kPetAliveData : Names::kSessionData);
        _o.I32(kLibraryId);
        const Kind itemKind = pets ? Kind::Pet : Kind::Session;
        std::size_t i = 0;
        while (i < items.size()) {
            if (items[i] != Graph::kNoRecord) {
                Ref(itemKind, static_cast<std::uint32_t>(items[i]));
                ++i;
                continue;
            }
            std::size_t run = 0;
            while (i < items.size() && items[i] == Graph::kNoRecord) ++run, ++i;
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

    void WritePet(std::uint32_t awakeBits, std::int32_t id) {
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
        _o.U32(awakeBits);
    }

    void WriteSession(const Graph::Session& s, std::int32_t id) {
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
        _o.U64(s.time);
        _o.U64(static_cast<std::uint64_t>(s.length));
    }

    const Graph& _g;
    Out _o;
    std::int32_t _next = 1;
    std::vector<std::int32_t> _ids[static_cast<int>(Kind::Count)];  // 0: not numbered yet
    std::int32_t _metadata[static_cast<int>(Kind::Count)] = {};
    ObjectKey _lastLookup{};
    std::vector<ObjectKey> _queue;  // numbered objects in number order; written front to back
};

// Record address -> graph index. Open addressing: a big store has hundreds of thousands of records, and
// node-based maps spend most of their time in malloc.
class AddressTable {
  public:
    explicit AddressTable(std::size_t expected) {
        std::size_t cap = 64;
        while (cap < expected * 2) cap <<= 1;
        _slots.assign(cap, Slot{});
    }
    // The index stored for ptr, or next (then stored) when ptr is new; fresh says which.
    std::uint32_t Find(const void* ptr, std::uint32_t next, bool& fresh) {
        if ((_size + 1) * 2 > _slots.size()) Grow();
        std::size_t i = Hash(ptr) & (_slots.size() - 1);
        while (_slots[i].ptr) {
            if (_slots[i].ptr == ptr) {
                fresh = false;
                return _slots[i].index;
            }
            i = (i + 1) & (_slots.size() - 1);
        }
        _slots[i] = {ptr, next};
        ++_size;
        fresh = true;
        return next;
    }

  private:
    struct Slot {
        const void* ptr = nullptr;
        std::uint32_t index = 0;
    };
    static std::size_t Hash(const void* p) {
        const auto h =
            static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>((h >> 17) ^ (h >> 41));
    }
    void Grow() {
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(old.size() * 2, Slot{});
        _size = 0;
        bool fresh = false;
        for (const Slot& s : old)
            if (s.ptr) Find(s.ptr, s.index, fresh);
    }
    std::vector<Slot> _slots;
    std::size_t _size = 0;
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

// The slots of every list in the store: the address table's size, so it never grows.
std::size_t CountListSlots(const StoreDictionary& dict) {
    std::size_t slots = 0;
    dict.ForEach([&](const std::string&, const StoreValue& v) {
        if (const auto* p = std::get_if<PetAliveListPtr>(&v); p && *p) slots += (*p)->RawItems().size();
        if (const auto* q = std::get_if<SessionListPtr>(&v); q && *q) slots += (*q)->RawItems().size();
    });
    return slots;
}

// Turns the store's values into the graph's, writing each list and each record once however
// many values point at it (the file keeps them shared).
class Flattener {
  public:
    Flattener(Graph& g, std::size_t slots) : _g(g), _records(slots) {}

    Graph::Value Value(const StoreValue& v) {
        Graph::Value out;
        out.type = static_cast<Graph::Type>(v.index());
        switch (v.index()) {
            case 0:
                break;
            case 1:
                out.raw = static_cast<std::uint32_t>(std::get<std::int32_t>(v));
                break;
            case 2:
                out.raw = std::get<bool>(v) ? 1 : 0;
                break;
            case 3:
                out.raw = FloatBits(std::get<float>(v));
                break;
            case 4:
                out.raw = DoubleBits(std::get<double>(v));
                break;
            case 5:
                out.raw = std::get<Platform::DateTime>(v).Raw();
                break;
            case 6:
                if (const auto& list = std::get<PetAliveListPtr>(v))
                    out.raw = AddList(list, _g.petLists, _g.petSlots,
                                      [this](const auto& pet, bool& fresh) { return AddPet(pet, fresh); });
                else
                    out.type = Graph::Null;  // an empty reference is written as one, whatever its type
                break;
            default:
                if (const auto& list = std::get<SessionListPtr>(v))
                    out.raw = AddList(list, _g.sessionLists, _g.sessionSlots,
                                      [this](const auto& s, bool& fresh) { return AddSession(s, fresh); });
                else
                    out.type = Graph::Null;
                break;
        }
        return out;
    }

  private:
    // The list's index in `out`, adding it (and its records into `slotTable`) the first time.
    template <typename ListPtr, typename AddRecord>
    std::uint32_t AddList(const ListPtr& list, std::vector<Graph::List>& out,
                          std::vector<std::int32_t>& slotTable, AddRecord&& addRecord) {
        const auto [it, fresh] = _lists.emplace(list.get(), static_cast<std::uint32_t>(out.size()));
        if (!fresh) return it->second;
        const auto& items = list->RawItems();
        out.push_back(
            {static_cast<std::uint32_t>(slotTable.size()), list->Capacity(), list->Count(), list->Version()});
        for (const auto& item : items) {
            if (!item) {
                slotTable.push_back(Graph::kNoRecord);
                continue;
            }
            bool freshRecord = false;
            slotTable.push_back(static_cast<std::int32_t>(addRecord(*item, freshRecord)));
        }
        return it->second;
    }

    std::uint32_t AddPet(const Pet::PetAliveData& pet, bool& fresh) {
        const std::uint32_t i = _records.Find(&pet, static_cast<std::uint32_t>(_g.pets.size()), fresh);
        if (fresh) _g.pets.push_back(FloatBits(pet.AwakeTimeRemain));
        return i;
    }

    std::uint32_t AddSession(const Packs::NotificationManager::SessionData& s, bool& fresh) {
        const std::uint32_t i = _records.Find(&s, static_cast<std::uint32_t>(_g.sessions.size()), fresh);
        if (fresh) _g.sessions.push_back({s.time.Raw(), s.length.Ticks()});
        return i;
    }

    Graph& _g;
    std::unordered_map<const void*, std::uint32_t> _lists;  // list address -> its index
    AddressTable _records;
};

}  // namespace

Graph Flatten(const DataDict& data) {
    const StoreDictionary& dict = data.Dict();
    Graph g;
    g.version = dict.Version();
    g.hashSize = dict.HashSize();
    g.pairs.reserve(static_cast<std::size_t>(dict.Count()));
    Flattener flattener(g, CountListSlots(dict));
    dict.ForEach([&](const std::string& key, const StoreValue& v) {
        g.pairs.push_back({key, flattener.Value(v)});
    });
    return g;
}

std::vector<std::uint8_t> WriteGraph(const Graph& graph) {
    return Writer(graph).Run();
}

std::vector<std::uint8_t> Write(const DataDict& data) {
    return WriteGraph(Flatten(data));
}

}  // namespace DataManager::Nrbf
