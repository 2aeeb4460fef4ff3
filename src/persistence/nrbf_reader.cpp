// Reads a DataDict save file in two steps: a record parser that turns the byte stream into a table of
// objects (it knows the whole record format but nothing about our types), then a builder that walks the
// fixed shape DataDict -> dictionary -> key-value pairs -> lists -> records and accepts only what a store
// can hold. Because the builder follows that fixed shape, reference cycles in a hostile file can make it
// fail but never loop; every count is checked against the bytes left before anything is allocated.
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "persistence/nrbf.h"
#include "persistence/nrbf_graph.h"
#include "persistence/nrbf_names.h"
#include "persistence/nrbf_records.h"

namespace DataManager::Nrbf {
namespace {

// Eight bytes: a big store holds hundreds of thousands of these. An eight-byte primitive keeps the offset of
// its bits in the input instead of the bits (Parser::Bits reads them).
struct Value {
    enum Tag : std::uint8_t { Null, Primitive, Ref, NullRun } tag = Null;
    std::uint8_t prim = 0;
    std::uint32_t word = 0;  // Ref: the id; Primitive: the bits, or their offset; NullRun: the count
    std::int32_t Id() const { return static_cast<std::int32_t>(word); }
};
static_assert(sizeof(Value) == 8);

constexpr bool IsWide(std::uint8_t prim) {
    return prim == PrimitiveType::Int64 || prim == PrimitiveType::UInt64 || prim == PrimitiveType::Double ||
           prim == PrimitiveType::TimeSpan || prim == PrimitiveType::DateTime;
}

// What the parser keeps of an object: eight bytes, found by the object's number, so a big store's hundreds
// of thousands of records need no separate index. A record of fixed-width numbers only (a pet, a session)
// keeps where its members start in the input rather than a copy of them; a string, where its length
// prefix starts.
struct Entry {
    enum Kind : std::uint8_t { None, Members, Inline, String, Array, Record };
    // Members: its first value in Parser::values; Inline: its first member's offset in the input; String:
    // the offset of its length prefix; Array: its index in Parser::arrays; Record: its index in the graph
    // (the builder marks records it has taken over, so a record shared by several slots is taken once).
    std::uint32_t where = 0;
    std::uint32_t info = 0;  // the kind in the low three bits, a class's description index above them
    Entry() = default;
    Entry(Kind kind, std::uint32_t at, std::int32_t meta = 0)
        : where(at), info(static_cast<std::uint32_t>(meta) << 3 | kind) {}
    Kind kind() const { return static_cast<Kind>(info & 7); }
    std::int32_t Meta() const { return static_cast<std::int32_t>(info >> 3); }
};
static_assert(sizeof(Entry) == 8);

// Object numbers are mostly small, positive or negative (a dictionary's pairs are structs, numbered
// downwards): those go to two tables in blocks, the rest to a hash map.
// The formatter numbers objects upwards in writing order and every number costs the stream several bytes,
// so the table covers only numbers below a limit that grows with the bytes read so far; a number beyond
// that (only a hostile file has one) goes to the map rather than stretching the table. Blocks are made as
// numbers reach them: nothing is copied as the table grows, and a file without records costs nothing.
class ObjectTable {
  public:
    bool Insert(std::int32_t id, Entry e, std::size_t limit) {
        if (Find(id)) return false;
        if (const std::uint64_t index = Index(id); index < limit) {
            auto& blocks = id >= 0 ? _pos : _neg;
            const auto block = static_cast<std::size_t>(index / kBlock);
            if (block >= blocks.size()) blocks.resize(block + 1);
            if (!blocks[block]) blocks[block] = std::make_unique<Entry[]>(kBlock);
            blocks[block][index % kBlock] = e;
            return true;
        }
        _other.emplace(id, e);
        return true;
    }
    Entry* Find(std::int32_t id) {
        const auto& blocks = id >= 0 ? _pos : _neg;
        if (const std::uint64_t index = Index(id); index / kBlock < blocks.size())
            if (const auto& block = blocks[static_cast<std::size_t>(index / kBlock)]) {
                Entry& e = block[index % kBlock];
                if (e.kind() != Entry::None) return &e;
            }
        if (_other.empty()) return nullptr;
        const auto it = _other.find(id);
        return it == _other.end() ? nullptr : &it->second;
    }
    const Entry* Find(std::int32_t id) const { return const_cast<ObjectTable*>(this)->Find(id); }

  private:
    static constexpr std::size_t kBlock = 1024;  // eight kilobytes: a small store needs one or two
    static std::uint64_t Index(std::int32_t id) {
        return id >= 0 ? static_cast<std::uint64_t>(id) : static_cast<std::uint64_t>(-std::int64_t{id});
    }
    std::vector<std::unique_ptr<Entry[]>> _pos, _neg;
    std::unordered_map<std::int32_t, Entry> _other;
};

// The classes the builder can tell apart. The parser keeps an object of class Other like the rest;
// it leads to an error when the builder meets it where a particular class is required.
enum class Known : std::uint8_t {
    Other,
    DataDict,
    Dictionary,
    Comparer,
    Pair,
    PetList,
    SessionList,
    Pet,
    Session
};

struct ClassMeta {
    Known known = Known::Other;
    std::vector<std::string_view> members;  // pointing into the input
    std::vector<std::uint8_t> types;        // binary type per member
    std::vector<std::uint8_t> prims;        // primitive type per member (for Primitive members)
    // Every member a fixed-width number: such a record is read from the input when needed (Entry::Inline),
    // member i at offsets[i] from the first.
    bool inlined = false;
    std::vector<std::uint32_t> offsets;
};

// The width of a primitive in the stream, 0 for the variable ones.
constexpr std::uint32_t FixedWidth(std::uint8_t prim) {
    switch (prim) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        default:
            return IsWide(prim) ? 8 : 0;
    }
}

struct ArrayInfo {
    std::uint32_t first = 0;  // its elements (null runs kept compact) in Parser::values
    std::uint32_t count = 0;
    std::int32_t length = 0;  // number of elements (within the slot budget, so well below 2^31)
    std::uint8_t rank = 1;    // at most kMaxRank
    bool primitives = false;  // of primitive elements, which no store holds, so they are not kept
};

// An object as the builder looks at it, made from its entry (Parser::Describe).
struct Object {
    enum Kind : std::uint8_t { Class, Array, String } kind = Class;
    bool primitives = false;
    bool inlined = false;  // Class: members in the input from first, at the description's offsets
    std::uint8_t rank = 1;
    std::int32_t meta = -1;  // Class: index into metas
    // Class: members in Parser::values (or the input); Array: elements in Parser::values. String: the
    // text's offset and length in the input.
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::int32_t length = 0;
    std::int32_t record = -1;  // Class: already in the graph as this record
};

// "A`2[[B, asm],[C, asm]][]" -> "A`2[[B],[C]][]": type names compared without assembly qualification.
bool BareName(std::string_view s, std::size_t& i, std::string& out, int depth) {
    // The cursor i is shared by the nested calls, so each call continues where the last one
    // stopped. The depth limit keeps a name made of brackets from driving the recursion.
    if (depth > 8) return false;
    while (i < s.size() && s[i] != '[' && s[i] != ',' && s[i] != ']') out += s[i++];
    // Two opening brackets start type arguments, whereas an opening bracket followed by a closing
    // one is an array suffix, handled at the end.
    while (i + 1 < s.size() && s[i] == '[' && s[i + 1] == '[') {  // generic arguments
        out += '[';
        ++i;
        for (;;) {
            if (i >= s.size() || s[i] != '[') return false;
            out += '[';
            ++i;
            // For "List`1[[Pet.PetAliveData, Assembly-CSharp]]" the nested call copies
            // Pet.PetAliveData and stops at the comma; the loop below then skips the rest of the
            // argument up to its own closing bracket.
            if (!BareName(s, i, out, depth + 1)) return false;
            int nest = 0;  // skip ", assembly, Version=..." up to the closing bracket
            while (i < s.size() && !(s[i] == ']' && nest == 0)) {
                if (s[i] == '[') ++nest;
                if (s[i] == ']') --nest;
                ++i;
            }
            if (i >= s.size()) return false;
            out += ']';
            ++i;
            // A comma announces another argument, which must again open with a bracket; a closing
            // bracket ends the argument list. Anything else makes the name malformed.
            if (i < s.size() && s[i] == ',') {
                out += ',';
                ++i;
                continue;
            }
            if (i < s.size() && s[i] == ']') {
                out += ']';
                ++i;
                break;
            }
            return false;
        }
    }
    while (i + 1 < s.size() && s[i] == '[' && s[i + 1] == ']') out += "[]", i += 2;
    return true;
}

std::string Bare(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    // A malformed name is returned whole rather than half reduced, so Classify compares the
    // original text.
    if (!BareName(s, i, out, 0)) return std::string(s);
    return out;
}

Known Classify(const std::string& bare) {
    if (bare == Names::kDataDict) return Known::DataDict;
    if (bare == Names::kBareDictionary) return Known::Dictionary;
    if (bare == Names::kBareKeyValuePair) return Known::Pair;
    if (bare == Names::kBarePetList) return Known::PetList;
    if (bare == Names::kBareSessionList) return Known::SessionList;
    if (bare == Names::kPetAliveData) return Known::Pet;
    if (bare == Names::kSessionData) return Known::Session;
    // Either comparer class satisfies the check of the Comparer member in Build.
    if (bare == "System.Collections.Generic.GenericEqualityComparer`1[[System.String]]" ||
        bare == "System.Collections.Generic.ObjectEqualityComparer`1[[System.String]]")
        return Known::Comparer;
    return Known::Other;
}

// The names exactly as the reference runtime writes them: the common case, without taking names apart.
Known ClassifyExact(std::string_view name) {
    static const std::pair<std::string_view, Known> kExact[] = {
        {Names::kDictionary, Known::Dictionary}, {Names::kKeyValuePair, Known::Pair},
        {Names::kPetList, Known::PetList},       {Names::kSessionList, Known::SessionList},
        {Names::kDataDict, Known::DataDict},     {Names::kPetAliveData, Known::Pet},
        {Names::kSessionData, Known::Session},   {Names::kComparer, Known::Comparer}};
    // Other means no exact match here, not a refusal: ClassRecord then tries the reduced name.
    for (const auto& [exact, known] : kExact)
        if (name == exact) return known;
    return Known::Other;
}

class Parser {
  public:
    // Nothing is reserved up front: a file that is not a stream at all must cost nothing, and the tables
    // grow with the records that are really there.
    explicit Parser(std::span<const std::uint8_t> bytes) : _b(bytes) {
        // Limits the array elements of the whole file together. Bytes alone do not bound them,
        // because a null run of five bytes can claim up to 2^31 - 1 elements. A file of 1000 bytes
        // may declare 4194304 + 4000 = 4198304 elements.
        _slotBudget = (std::int64_t{1} << 22) + 4 * static_cast<std::int64_t>(bytes.size());
    }

    std::string error;
    std::int32_t rootId = 0;
    std::deque<ClassMeta> metas;  // stable addresses: nested records add more while one is being read
    std::vector<ArrayInfo> arrays;
    std::vector<Value> values;
    ObjectTable table;
    std::size_t end = 0;

    bool Run() {
        std::uint8_t rt = 0;
        if (!U8(rt) || rt != RecordType::SerializedStreamHeader)
            return Fail("not a binary object stream (no header)");
        std::int32_t headerId = 0, major = 0, minor = 0;
        if (!I32(rootId) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
        if (major != 1 || minor != 0) return Fail("unsupported stream version");
        for (;;) {
            if (!U8(rt)) return false;
            if (rt == RecordType::MessageEnd) break;
            if (rt == RecordType::BinaryLibrary) {
                if (!Library()) return false;
                continue;
            }
            std::int32_t id = 0;
            if (!ObjectRecord(rt, 0, id)) return false;
        }
        end = _p;
        for (const Value& v : values)
            if (v.tag == Value::Ref && !table.Find(v.Id()))
                return Fail("reference to an object that is not in the file");
        for (const std::int32_t lib : _laterLibraries)
            if (!_libraries.contains(lib)) return Fail("class from a library that is not in the file");
        return true;
    }

    bool Fail(const char* why) {
        // The first message stays. When U8 runs out of bytes inside View, its "file ends inside a
        // record" is kept and not replaced by "bad string length".
        if (error.empty()) error = why;
        return false;
    }

    // A primitive's bits, little-endian value.
    std::uint64_t Bits(const Value& v) const {
        if (!IsWide(v.prim)) return v.word;
        std::uint64_t r = 0;
        for (std::size_t i = 0; i < 8; ++i) r |= static_cast<std::uint64_t>(_b[v.word + i]) << (8 * i);
        return r;
    }
    Object Describe(const Entry& e) const {
        Object o;
        switch (e.kind()) {
            case Entry::Members:
            case Entry::Inline:
            case Entry::Record:
                o.meta = e.Meta();
                o.first = e.where;
                o.inlined = e.kind() == Entry::Inline;
                o.count = static_cast<std::uint32_t>(metas[static_cast<std::size_t>(o.meta)].members.size());
                if (e.kind() == Entry::Record) o.record = static_cast<std::int32_t>(e.where);
                break;
            case Entry::String: {  // the prefix was checked when the string was read
                std::uint32_t len = 0;
                std::size_t at = e.where;
                for (int shift = 0;; shift += 7) {
                    const std::uint8_t b = _b[at++];
                    len |= static_cast<std::uint32_t>(b & 0x7F) << shift;
                    if (!(b & 0x80)) break;
                }
                o.kind = Object::String;
                o.first = static_cast<std::uint32_t>(at);
                o.count = len;
                break;
            }
            case Entry::Array: {
                const ArrayInfo& a = arrays[e.where];
                o.kind = Object::Array;
                o.first = a.first;
                o.count = a.count;
                o.length = a.length;
                o.rank = a.rank;
                o.primitives = a.primitives;
                break;
            }
            case Entry::None:
                break;
        }
        return o;
    }
    // Member i of a class, as a value.
    Value MemberValue(const Object& o, std::size_t i) const {
        if (!o.inlined) return values[o.first + i];
        const ClassMeta& m = metas[static_cast<std::size_t>(o.meta)];
        Value v;
        v.tag = Value::Primitive;
        v.prim = m.prims[i];
        const std::size_t at = o.first + m.offsets[i];
        if (IsWide(v.prim)) {
            v.word = static_cast<std::uint32_t>(at);
        } else {
            for (std::uint32_t k = 0; k < FixedWidth(v.prim); ++k)
                v.word |= static_cast<std::uint32_t>(_b[at + k]) << (8 * k);
        }
        return v;
    }
    std::string_view Text(const Object& o) const {
        return {reinterpret_cast<const char*>(_b.data() + o.first), o.count};
    }

  private:
    std::size_t Left() const { return _b.size() - _p; }
    std::size_t DenseIds() const { return _p / 2 + 64; }
    bool U8(std::uint8_t& v) {
        if (Left() < 1) return Fail("file ends inside a record");
        v = _b[_p++];
        return true;
    }
    bool Raw(std::size_t n, std::uint64_t& v) {
        if (Left() < n) return Fail("file ends inside a record");
        v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(_b[_p + i]) << (8 * i);
        _p += n;
        return true;
    }
    bool I32(std::int32_t& v) {
        std::uint64_t r = 0;
        if (!Raw(4, r)) return false;
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(r));
        return true;
    }
    bool Count(std::int32_t& v, std::size_t minBytesEach) {
        if (!I32(v)) return false;
        if (v < 0) return Fail("negative count");
        if (minBytesEach && static_cast<std::uint64_t>(v) * minBytesEach > Left())
            return Fail("count larger than the file");
        return true;
    }
    bool Str(std::string& s) {
        std::string_view v;
        if (!View(v)) return false;
        s.assign(v);
        return true;
    }
    bool View(std::string_view& s) {
        std::uint32_t len = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b = 0;
            if (shift > 28 || !U8(b)) return Fail("bad string length");
            len |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (len > 0x7FFFFFFFu || len > Left()) return Fail("string longer than the file");
        s = std::string_view(reinterpret_cast<const char*>(_b.data() + _p), len);
        _p += len;
        return true;
    }
    bool Narrow(std::size_t n, Value& v) {
        std::uint64_t r = 0;
        if (!Raw(n, r)) return false;
        v.word = static_cast<std::uint32_t>(r);
        return true;
    }
    bool Primitive(std::uint8_t type, Value& v) {
        v.tag = Value::Primitive;
        v.prim = type;
        switch (type) {
            case PrimitiveType::Boolean:
            case PrimitiveType::Byte:
            case PrimitiveType::SByte:
                return Narrow(1, v);
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16:
                return Narrow(2, v);
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Single:
                return Narrow(4, v);
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: {
                std::uint64_t skipped = 0;
                v.word = static_cast<std::uint32_t>(_p);  // inputs stay below kMaxFileBytes
                return Raw(8, skipped);
            }
            case PrimitiveType::Char: {  // one UTF-8 encoded character
                std::uint8_t lead = 0;
                if (!U8(lead)) return false;
                const std::size_t extra = lead < 0x80    ? 0
                                          : lead >= 0xF0 ? 3
                                          : lead >= 0xE0 ? 2
                                          : lead >= 0xC0 ? 1
                                                         : 0;
                std::uint64_t rest = 0;
                return Raw(extra, rest);
            }
            case PrimitiveType::Decimal: {
                std::string text;
                return Str(text);
            }
            default:
                return Fail("unknown primitive type");
        }
    }
    bool Library() {
        std::int32_t id = 0;
        std::string_view name;
        if (!I32(id) || !View(name)) return false;
        if (!_libraries.insert(id).second) return Fail("two libraries with one id");
        return true;
    }
    // A class names the library it comes from; the formatter writes that library first, but a reader only
    // needs it somewhere in the stream, so ids not seen yet are checked once the stream is read.
    bool LibraryId() {
        std::int32_t lib = 0;
        if (!I32(lib)) return false;
        if (!_libraries.contains(lib)) _laterLibraries.insert(lib);
        return true;
    }
    // A stream holds fewer values than an eighth of its bytes (a member reference alone takes five), so once
    // a file has shown it is a real stream with many values, the table is sized for the whole file instead
    // of being copied (old and new block both resident) each time it doubles.
    void MakeRoom(std::size_t n) {
        const std::size_t need = values.size() + n;
        if (need <= values.capacity()) return;
        values.reserve(need > 4096 ? std::max(need * 2, _b.size() / 8) : need * 2);
    }
    bool Register(std::int32_t id, Entry e) {
        if (!table.Insert(id, e, DenseIds())) return Fail("two objects with one id");
        return true;
    }
    bool TypeInfo(std::uint8_t bt, std::uint8_t& prim) {
        std::string_view name;
        switch (bt) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                if (!U8(prim)) return false;
                if (!PrimitiveType::IsKnown(prim)) return Fail("unknown primitive type");
                return true;
            case BinaryType::String:
            case BinaryType::Object:
            case BinaryType::ObjectArray:
            case BinaryType::StringArray:
                return true;
            case BinaryType::SystemClass:
                return View(name);
            case BinaryType::Class:
                return View(name) && LibraryId();
            default:
                return Fail("unknown member type");
        }
    }

    // A record standing where a value is expected: a member of non-primitive type or an array element.
    bool ValueRecord(int depth, bool inArray, Value& v) {
        for (;;) {
            std::uint8_t rt = 0;
            if (!U8(rt)) return false;
            switch (rt) {
                case RecordType::BinaryLibrary:
                    if (!Library()) return false;
                    continue;
                case RecordType::MemberPrimitiveTyped: {
                    std::uint8_t type = 0;
                    return U8(type) && Primitive(type, v);
                }
                case RecordType::MemberReference: {
                    v.tag = Value::Ref;
                    std::int32_t id = 0;
                    if (!I32(id)) return false;
                    v.word = static_cast<std::uint32_t>(id);
                    return true;
                }
                case RecordType::ObjectNull:
                    v.tag = Value::Null;
                    return true;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    if (!inArray) return Fail("null run outside an array");
                    std::uint64_t n = 0;
                    if (rt == RecordType::ObjectNullMultiple256) {
                        if (!Raw(1, n)) return false;
                    } else {
                        std::int32_t c = 0;
                        if (!Count(c, 0)) return false;
                        n = static_cast<std::uint64_t>(c);
                    }
                    v.tag = Value::NullRun;
                    v.word = static_cast<std::uint32_t>(n);
                    return true;
                }
                default: {
                    v.tag = Value::Ref;
                    std::int32_t id = 0;
                    if (!ObjectRecord(rt, depth + 1, id)) return false;
                    v.word = static_cast<std::uint32_t>(id);
                    return true;
                }
            }
        }
    }

    bool ObjectRecord(std::uint8_t rt, int depth, std::int32_t& id) {
        if (depth > kMaxNesting) return Fail("objects nested too deeply");
        switch (rt) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
                return ClassRecord(rt, depth, id);
            case RecordType::BinaryObjectString: {
                std::string_view text;
                if (!I32(id)) return false;
                const auto at = static_cast<std::uint32_t>(_p);
                if (!View(text)) return false;
                return Register(id, Entry(Entry::String, at));
            }
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return ArrayRecord(rt, depth, id);
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
                return Fail("records without member types are not supported");
            default:
                return Fail("unexpected record type");
        }
    }

    bool ClassRecord(std::uint8_t rt, int depth, std::int32_t& id) {
        std::int32_t meta = -1;
        if (!I32(id)) return false;
        if (rt == RecordType::ClassWithId) {
            // Only a record that carries the full description can be pointed back at, as in the runtime.
            std::int32_t metaId = 0;
            if (!I32(metaId)) return false;
            const auto it = _metaById.find(metaId);
            if (it == _metaById.end()) return Fail("class refers to a description that is not there");
            meta = it->second;
        } else {
            ClassMeta m;
            std::string name;
            std::int32_t n = 0;
            if (!Str(name) || !Count(n, 2)) return false;
            m.known = ClassifyExact(name);
            if (m.known == Known::Other) m.known = Classify(Bare(name));
            m.members.resize(static_cast<std::size_t>(n));
            for (auto& member : m.members)
                if (!View(member)) return false;
            m.types.resize(static_cast<std::size_t>(n));
            for (auto& t : m.types)
                if (!U8(t)) return false;
            m.prims.resize(static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < m.types.size(); ++i)
                if (!TypeInfo(m.types[i], m.prims[i])) return false;
            if (rt == RecordType::ClassWithMembersAndTypes && !LibraryId()) return false;
            m.inlined = true;
            m.offsets.resize(m.types.size());
            std::uint32_t offset = 0;
            for (std::size_t i = 0; i < m.types.size() && m.inlined; ++i) {
                const std::uint32_t width = m.types[i] == BinaryType::Primitive ? FixedWidth(m.prims[i]) : 0;
                m.inlined = width != 0;
                m.offsets[i] = offset;
                offset += width;
            }
            if (!m.inlined) m.offsets.clear();
            meta = static_cast<std::int32_t>(metas.size());
            metas.push_back(std::move(m));
            if (!_metaById.emplace(id, meta).second) return Fail("two objects with one id");
        }
        const ClassMeta& m = metas[static_cast<std::size_t>(meta)];
        const std::size_t count = m.members.size();
        const std::vector<std::uint8_t>& types = m.types;
        const std::vector<std::uint8_t>& prims = m.prims;
        if (m.inlined) {
            const auto at = static_cast<std::uint32_t>(_p);
            Value skipped;
            for (std::size_t i = 0; i < count; ++i)
                if (!Primitive(prims[i], skipped)) return false;
            return Register(id, Entry(Entry::Inline, at, meta));
        }
        const std::size_t base = values.size();
        MakeRoom(count);
        values.resize(base + count);  // nested records append after this block
        for (std::size_t i = 0; i < count; ++i) {
            Value v;
            if (types[i] == BinaryType::Primitive) {
                if (!Primitive(prims[i], v)) return false;
            } else if (!ValueRecord(depth, false, v)) {
                return false;
            } else if (v.tag == Value::NullRun) {
                return Fail("null run outside an array");
            }
            values[base + i] = v;
        }
        return Register(id, Entry(Entry::Members, static_cast<std::uint32_t>(base), meta));
    }

    bool ArrayRecord(std::uint8_t rt, int depth, std::int32_t& id) {
        ArrayInfo o;
        std::uint8_t elemType = BinaryType::Object, prim = 0;
        if (!I32(id)) return false;
        if (rt == RecordType::BinaryArray) {
            std::uint8_t shape = 0;
            std::int32_t rank = 0;
            if (!U8(shape) || !I32(rank)) return false;
            if (shape > ArrayShape::RectangularOffset) return Fail("unknown array shape");
            if (rank < 1 || rank > kMaxRank) return Fail("bad array rank");
            o.rank = static_cast<std::uint8_t>(rank);
            std::int64_t total = 1;
            for (std::int32_t r = 0; r < rank; ++r) {
                std::int32_t len = 0;
                if (!Count(len, 0)) return false;
                total *= len;
                if (total > _slotBudget) return Fail("array larger than the file can hold");
            }
            if (shape >= ArrayShape::SingleOffset)
                for (std::int32_t r = 0; r < rank; ++r) {
                    std::int32_t lb = 0;
                    if (!I32(lb)) return false;
                }
            if (!U8(elemType) || !TypeInfo(elemType, prim)) return false;
            if (elemType == BinaryType::PrimitiveArray)
                return Fail("arrays of primitive arrays are not supported");
            o.length = static_cast<std::int32_t>(total);
        } else {
            std::int32_t len = 0;
            if (!Count(len, 0)) return false;
            o.length = len;
            if (rt == RecordType::ArraySinglePrimitive) {
                elemType = BinaryType::Primitive;
                if (!U8(prim)) return false;
            }
        }
        if (o.length > _slotBudget) return Fail("array larger than the file can hold");
        _slotBudget -= o.length;
        if (elemType == BinaryType::Primitive) {
            if (static_cast<std::uint64_t>(o.length) > Left()) return Fail("array larger than the file");
            Value skipped;
            for (std::int64_t i = 0; i < o.length; ++i)
                if (!Primitive(prim, skipped)) return false;
            o.primitives = true;
        } else {
            std::int64_t filled = 0;
            std::vector<Value> elements;  // nested records append to values while these are read
            while (filled < o.length) {
                Value v;
                if (!ValueRecord(depth, true, v)) return false;
                const std::int64_t n = v.tag == Value::NullRun ? static_cast<std::int64_t>(v.word) : 1;
                if (n < 1 || n > o.length - filled) return Fail("array elements overrun the array");
                filled += n;
                elements.push_back(v);
            }
            o.first = static_cast<std::uint32_t>(values.size());
            o.count = static_cast<std::uint32_t>(elements.size());
            MakeRoom(elements.size());
            values.insert(values.end(), elements.begin(), elements.end());
        }
        arrays.push_back(o);
        return Register(id, Entry(Entry::Array, static_cast<std::uint32_t>(arrays.size() - 1)));
    }

    std::span<const std::uint8_t> _b;
    std::size_t _p = 0;
    std::int64_t _slotBudget = 0;
    std::unordered_map<std::int32_t, std::int32_t> _metaById;  // records with a full description
    std::unordered_set<std::int32_t> _libraries;
    std::unordered_set<std::int32_t> _laterLibraries;  // named by a class before their library record
};

// Turns the object table into the flat graph (nrbf_graph.h).
class Builder {
  public:
    Builder(Parser& p, Graph& g) : _p(p), _g(g) {
        _slotBudget = (std::int64_t{1} << 22) + 4 * static_cast<std::int64_t>(p.end);
    }

    bool Build() {
        const auto root = Get(_p.rootId);
        if (!root || root->kind != Object::Class || Meta(*root).known != Known::DataDict)
            return Fail("the root object is not a DataDict");
        const auto dictRef = Member(*root, "_dict");
        const auto dict = dictRef ? Deref(*dictRef) : std::nullopt;
        if (!dict || dict->kind != Object::Class || Meta(*dict).known != Known::Dictionary)
            return Fail("_dict is not a string-to-object dictionary");
        std::int32_t version = 0, hashSize = 0;
        if (!Int(*dict, "Version", version) || !Int(*dict, "HashSize", hashSize))
            return Fail("dictionary without Version or HashSize");
        if (const auto cmp = Member(*dict, "Comparer"); cmp && cmp->tag != Value::Null) {
            const auto c = Deref(*cmp);
            if (!c || c->kind != Object::Class || Meta(*c).known != Known::Comparer)
                return Fail("dictionary with a key comparer other than the default");
        }
        const auto kvp = Member(*dict, "KeyValuePairs");
        if (hashSize != 0) {
            const auto arr = kvp ? Deref(*kvp) : std::nullopt;
            if (!arr || arr->kind != Object::Array || arr->rank != 1 || arr->primitives)
                return Fail("dictionary without its key-value pairs");
            _g.pairs.reserve(arr->count);
            for (const Value& e : Values(*arr)) {
                const auto pair = Deref(e);
                if (!pair || pair->kind != Object::Class || Meta(*pair).known != Known::Pair)
                    return Fail("bad key-value pair");
                const auto k = Member(*pair, "key");
                const auto v = Member(*pair, "value");
                const auto key = k ? Deref(*k) : std::nullopt;
                if (!key || key->kind != Object::String || !v)
                    return Fail("key-value pair without a string key");
                Graph::Value value;
                if (!Convert(*v, value)) return false;
                _g.pairs.push_back({_p.Text(*key), value});
            }
        }
        // The formatter never writes pairs for a dictionary without buckets, and the runtime would drop them
        // on loading; a file that has them is damaged, and loading it as empty would lose them quietly.
        if (hashSize == 0 && kvp && kvp->tag != Value::Null) {
            const auto arr = Deref(*kvp);
            if (!arr || arr->kind != Object::Array || arr->length != 0)
                return Fail("inconsistent dictionary: pairs present but no HashSize");
        }
        // What StoreDictionary::Rebuild checks and does, so a graph read from a file states what loading it
        // into a DataDict would give: the same refusals, and the bucket count the rebuilt table ends with.
        if (hashSize < 0) return Fail("inconsistent dictionary: negative HashSize");
        if (hashSize > StoreDictionary::MaxLoadableHashSize)
            return Fail("inconsistent dictionary: HashSize too large");
        if (hashSize != 0) {
            std::unordered_set<std::string_view> keys;
            keys.reserve(_g.pairs.size());
            std::int32_t capacity = HashSizes::GetPrime(hashSize);
            std::int32_t count = 0;
            for (const Graph::Pair& pair : _g.pairs) {
                if (!keys.insert(pair.key).second) return Fail("inconsistent dictionary: duplicate key");
                if (count == capacity) capacity = HashSizes::ExpandPrime(count);
                ++count;
            }
            hashSize = capacity;
        }
        _g.version = version;
        _g.hashSize = hashSize;
        return true;
    }

    std::string error;

  private:
    bool Fail(const char* why) {
        if (error.empty()) error = why;
        return false;
    }
    std::optional<Object> Get(std::int32_t id) const {
        const Entry* e = _p.table.Find(id);
        if (!e) return std::nullopt;
        return _p.Describe(*e);
    }
    std::span<const Value> Values(const Object& o) const { return {_p.values.data() + o.first, o.count}; }
    std::optional<Object> Deref(const Value& v) const {
        return v.tag == Value::Ref ? Get(v.Id()) : std::nullopt;
    }
    const ClassMeta& Meta(const Object& o) const { return _p.metas[static_cast<std::size_t>(o.meta)]; }
    // Members of a record already taken into the graph are not read again (ListOf only checks its type).
    std::optional<Value> Member(const Object& o, std::string_view name) const {
        const ClassMeta& m = Meta(o);
        for (std::size_t i = 0; i < m.members.size(); ++i)
            if (m.members[i] == name) return _p.MemberValue(o, i);
        return std::nullopt;
    }
    bool Prim(const Object& o, std::string_view name, std::uint8_t type, std::uint64_t& raw) const {
        const auto v = Member(o, name);
        if (!v || v->tag != Value::Primitive || v->prim != type) return false;
        raw = _p.Bits(*v);
        return true;
    }
    bool Int(const Object& o, std::string_view name, std::int32_t& out) const {
        std::uint64_t raw = 0;
        if (!Prim(o, name, PrimitiveType::Int32, raw)) return false;
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
        return true;
    }

    bool Convert(const Value& v, Graph::Value& out) {
        const std::uint64_t raw = v.tag == Value::Primitive ? _p.Bits(v) : 0;
        switch (v.tag) {
            case Value::Null:
                out = {Graph::Null, 0};
                return true;
            case Value::NullRun:
                return Fail("null run outside an array");
            case Value::Primitive:
                switch (v.prim) {
                    case PrimitiveType::Int32:
                        out = {Graph::Int32, static_cast<std::uint32_t>(raw)};
                        return true;
                    case PrimitiveType::Boolean:
                        out = {Graph::Boolean, raw != 0 ? 1u : 0u};
                        return true;
                    case PrimitiveType::Single:
                        out = {Graph::Single, static_cast<std::uint32_t>(raw)};
                        return true;
                    case PrimitiveType::Double:
                        out = {Graph::Double, raw};
                        return true;
                    case PrimitiveType::DateTime:
                        if (!Platform::DateTime::FromRaw(raw)) return Fail("date-time out of range");
                        out = {Graph::DateTime, raw};
                        return true;
                    default:
                        return Fail("value of a type a store cannot hold");
                }
            case Value::Ref:
                break;
        }
        const auto o = Deref(v);
        if (!o || o->kind != Object::Class) return Fail("value of a type a store cannot hold");
        const Known known = Meta(*o).known;
        if (known == Known::PetList || known == Known::SessionList) {
            const bool pets = known == Known::PetList;
            std::uint32_t index = 0;
            if (!ListOf(v.Id(), *o, pets, index)) return false;
            out = {pets ? Graph::PetList : Graph::SessionList, index};
            return true;
        }
        return Fail("value of a type a store cannot hold");
    }

    // The record's index in the graph, added at first sight; -1 when it is malformed.
    std::int32_t Record(const Object& o, bool pets) {
        if (pets) {
            std::uint64_t raw = 0;
            if (!Prim(o, "AwakeTimeRemain", PrimitiveType::Single, raw)) return -1;
            _g.pets.push_back(static_cast<std::uint32_t>(raw));
            return static_cast<std::int32_t>(_g.pets.size() - 1);
        }
        std::uint64_t time = 0, length = 0;
        if (!Prim(o, "time", PrimitiveType::DateTime, time) ||
            !Prim(o, "length", PrimitiveType::TimeSpan, length))
            return -1;
        if (!Platform::DateTime::FromRaw(time)) return -1;
        _g.sessions.push_back({time, static_cast<std::int64_t>(length)});
        return static_cast<std::int32_t>(_g.sessions.size() - 1);
    }

    bool ListOf(std::int32_t id, const Object& o, bool pets, std::uint32_t& index) {
        auto& lists = pets ? _petLists : _sessionLists;
        if (auto it = lists.find(id); it != lists.end()) {
            index = it->second;
            return true;
        }
        std::int32_t size = 0, version = 0;
        const auto itemsRef = Member(o, "_items");
        const auto items = itemsRef ? Deref(*itemsRef) : std::nullopt;
        if (!items || items->kind != Object::Array || items->rank != 1 || items->primitives ||
            !Int(o, "_size", size) || !Int(o, "_version", version))
            return Fail("malformed list");
        if (items->length > _slotBudget || items->length > StoreList<Pet::PetAliveData>::MaxArrayLength)
            return Fail("list larger than the file can hold");
        _slotBudget -= items->length;
        std::vector<std::int32_t>& slots = pets ? _g.petSlots : _g.sessionSlots;
        const std::size_t first = slots.size();
        // Grown by doubling: one store can hold thousands of lists, and sizing the table exactly for each
        // would copy it every time.
        if (const std::size_t need = first + static_cast<std::size_t>(items->length); need > slots.capacity())
            slots.reserve(std::max(need, 2 * slots.capacity()));
        const Known recordKind = pets ? Known::Pet : Known::Session;
        for (const Value& e : Values(*items)) {
            if (e.tag == Value::Null || e.tag == Value::NullRun) {
                slots.resize(slots.size() + (e.tag == Value::Null ? 1 : static_cast<std::size_t>(e.word)),
                             Graph::kNoRecord);
                continue;
            }
            const auto r = Deref(e);
            if (!r || r->kind != Object::Class || Meta(*r).known != recordKind)
                return Fail("list element of the wrong type");
            std::int32_t rec = r->record;
            if (rec < 0) {
                rec = Record(*r, pets);
                if (rec < 0) return Fail("malformed list element");
                *_p.table.Find(e.Id()) = Entry(Entry::Record, static_cast<std::uint32_t>(rec), r->meta);
            }
            slots.push_back(rec);
        }
        const auto capacity = static_cast<std::int32_t>(slots.size() - first);
        if (size < 0 || size > capacity) return Fail("list size does not fit its array");
        auto& out = pets ? _g.petLists : _g.sessionLists;
        index = static_cast<std::uint32_t>(out.size());
        out.push_back({static_cast<std::uint32_t>(first), capacity, size, version});
        lists.emplace(id, index);
        return true;
    }

    Parser& _p;
    Graph& _g;
    std::int64_t _slotBudget = 0;
    std::unordered_map<std::int32_t, std::uint32_t> _petLists, _sessionLists;  // list object id -> index
};

}  // namespace

bool ReadGraph(std::span<const std::uint8_t> bytes, Graph& graph, std::string& error,
               std::size_t& endOffset) {
    graph = Graph{};
    if (bytes.size() > kMaxFileBytes) {
        error = kTooLargeError;
        return false;
    }
    Parser parser(bytes);
    if (!parser.Run()) {
        error = parser.error.empty() ? "damaged stream" : parser.error;
        return false;
    }
    endOffset = parser.end;
    Builder builder(parser, graph);
    if (!builder.Build()) {
        error = builder.error.empty() ? "damaged stream" : builder.error;
        graph = Graph{};
        return false;
    }
    return true;
}

namespace {

// The graph's lists as the store's shared objects. A record in several lists (or twice in one)
// becomes one object that they all point at, as it was when it was written.
struct InflatedLists {
    std::vector<std::shared_ptr<StoreList<Pet::PetAliveData>>> pets;
    std::vector<std::shared_ptr<StoreList<Packs::NotificationManager::SessionData>>> sessions;
};

// Each list of `in` with its slots filled by record(index), and its size and version restored.
template <typename Record>
auto InflateLists(const std::vector<Graph::List>& in, const std::vector<std::int32_t>& slots,
                  Record&& record) {
    using Ptr = std::invoke_result_t<Record, std::int32_t>;
    using List = StoreList<typename Ptr::element_type>;
    std::vector<std::shared_ptr<List>> out;
    out.reserve(in.size());
    for (const Graph::List& l : in) {
        std::vector<Ptr> items(static_cast<std::size_t>(l.capacity));
        for (std::size_t i = 0; i < items.size(); ++i)
            if (const std::int32_t r = slots[l.first + i]; r != Graph::kNoRecord) items[i] = record(r);
        auto list = std::make_shared<List>();
        list->Restore(std::move(items), l.size, l.version);
        out.push_back(std::move(list));
    }
    return out;
}

InflatedLists InflateAllLists(const Graph& g) {
    std::vector<std::shared_ptr<Pet::PetAliveData>> pets(g.pets.size());
    std::vector<std::shared_ptr<Packs::NotificationManager::SessionData>> sessions(g.sessions.size());
    auto pet = [&](std::int32_t i) {
        auto& p = pets[static_cast<std::size_t>(i)];
        if (!p) {
            float f;
            std::memcpy(&f, &g.pets[static_cast<std::size_t>(i)], 4);
            p = std::make_shared<Pet::PetAliveData>(f);
        }
        return p;
    };
    auto session = [&](std::int32_t i) {
        auto& s = sessions[static_cast<std::size_t>(i)];
        if (!s) {
            const Graph::Session& r = g.sessions[static_cast<std::size_t>(i)];
            s = std::make_shared<Packs::NotificationManager::SessionData>(
                *Platform::DateTime::FromRaw(r.time), Platform::TimeSpan(r.length));
        }
        return s;
    };
    InflatedLists out;
    out.pets = InflateLists(g.petLists, g.petSlots, pet);
    out.sessions = InflateLists(g.sessionLists, g.sessionSlots, session);
    return out;
}

// One value from its type and bits; a list is the inflated list of its index.
StoreValue InflateValue(const Graph::Value& value, const InflatedLists& lists) {
    StoreValue v;
    const std::uint64_t raw = value.raw;
    switch (value.type) {
        case Graph::Null:
            break;
        case Graph::Int32:
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
            break;
        case Graph::Boolean:
            v = raw != 0;
            break;
        case Graph::Single: {
            const auto bits = static_cast<std::uint32_t>(raw);
            float f;
            std::memcpy(&f, &bits, 4);
            v = f;
            break;
        }
        case Graph::Double: {
            double d;
            std::memcpy(&d, &raw, 8);
            v = d;
            break;
        }
        case Graph::DateTime:
            v = *Platform::DateTime::FromRaw(raw);
            break;
        case Graph::PetList:
            v = lists.pets[static_cast<std::size_t>(raw)];
            break;
        case Graph::SessionList:
            v = lists.sessions[static_cast<std::size_t>(raw)];
            break;
    }
    return v;
}

}  // namespace

DataDict Inflate(const Graph& g) {
    const InflatedLists lists = InflateAllLists(g);
    std::vector<std::pair<std::string, StoreValue>> pairs;
    pairs.reserve(g.pairs.size());
    for (const Graph::Pair& p : g.pairs) pairs.emplace_back(std::string(p.key), InflateValue(p.value, lists));
    // The graph holds what a rebuilt dictionary ends with, so rebuilding from it cannot fail.
    return DataDict(std::move(*StoreDictionary::Rebuild(g.version, g.hashSize, std::move(pairs))));
}

ReadResult Read(std::span<const std::uint8_t> bytes) {
    ReadResult result;
    Graph graph;
    if (!ReadGraph(bytes, graph, result.error, result.endOffset)) return result;
    result.data = Inflate(graph);
    return result;
}

}  // namespace DataManager::Nrbf
