/*
 * Turns a DataDict into ordered JSON text and back. On the way out, one Writer visits the pairs in
 * dictionary order and numbers every list and record it meets, so that a shared object is written
 * once and afterwards only referred to. On the way in, Read runs a chain of checks, each of which
 * must pass before the next: size, nesting depth, syntax and duplicate fields, header, then the
 * pairs. One Reader handles all pairs because ids hold across them, and a reference can only point
 * back to something already read. The first failure ends the chain with its reason in the result's
 * error, and data is filled only on success.
 */
#include "persistence/json_store_format.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "persistence/nrbf.h"

namespace DataManager::JsonStoreFormat {
namespace {

using Json = nlohmann::ordered_json;
using Packs::NotificationManager::SessionData;
using Pet::PetAliveData;

// The five levels are the root object, the pair array, a pair, its items array and a record in it.
// The sixteenth open bracket is still accepted, the seventeenth is refused.
constexpr int kMaxDepth = 16;  // our layout nests 5 deep

// Pads with zeros to at least the given number of digits, so Hex(1, 8) gives "0x00000001". Sixteen
// digits with the prefix and the terminator take 19 characters, which the buffer holds.
std::string Hex(std::uint64_t v, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*" PRIx64, digits, v);
    return buf;
}

// Accepts a lowercase "0x" followed by one to maxDigits digits of either case; leading zeros may
// be left out. Each digit shifts the value up by four bits: "0x1F" gives 1, then 1 * 16 + 15 = 31.
// With maxDigits at 16 or less, no bit is shifted out of the 64-bit result.
std::optional<std::uint64_t> ParseHex(const Json& j, int maxDigits) {
    if (!j.is_string()) return std::nullopt;
    const std::string& s = j.get_ref<const std::string&>();
    if (s.size() < 3 || s.size() > static_cast<std::size_t>(2 + maxDigits) || s[0] != '0' || s[1] != 'x')
        return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
        const char c = s[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<std::uint64_t>(d);
    }
    return v;
}

// JSON has no text for NaN or infinity, so these become null. The reader then finds no number
// under "value" and relies on "bits".
Json Number(double v) {
    return std::isfinite(v) ? Json(v) : Json(nullptr);
}

class Writer {
  public:
    // The case numbers are the positions of the alternatives in StoreValue, so reordering that
    // variant means changing this switch too. Fields appear in the file in the order they are
    // assigned here, because the JSON type keeps insertion order.
    Json Value(const std::string& key, const StoreValue& v) {
        Json j;
        j["key"] = key;
        j["type"] = StoreValueTypeName(v);
        switch (v.index()) {
            case 0:
                break;
            case 1:
                j["value"] = std::get<std::int32_t>(v);
                break;
            case 2:
                j["value"] = std::get<bool>(v);
                break;
            case 3: {
                const float f = std::get<float>(v);
                std::uint32_t bits;
                // Copies the bit pattern instead of converting the number, which keeps NaN
                // payloads and the sign of zero.
                std::memcpy(&bits, &f, 4);
                j["value"] = Number(f);
                j["bits"] = Hex(bits, 8);
                break;
            }
            case 4: {
                const double d = std::get<double>(v);
                std::uint64_t bits;
                std::memcpy(&bits, &d, 8);
                j["value"] = Number(d);
                j["bits"] = Hex(bits, 16);
                break;
            }
            case 5: {
                const auto& dt = std::get<Platform::DateTime>(v);
                j["value"] = dt.ToIsoString();
                j["raw"] = Hex(dt.Raw(), 16);
                break;
            }
            case 6: {
                const auto& l = std::get<PetAliveListPtr>(v);
                // A null list pointer has its type name overwritten with "null". It therefore
                // reads back as the empty alternative, not as a null list.
                if (!l)
                    j["type"] = "null";
                else
                    List(j, *l);
                break;
            }
            // Also the landing place for an alternative added to StoreValue without its own case;
            // std::get would then throw.
            default: {
                const auto& l = std::get<SessionListPtr>(v);
                if (!l)
                    j["type"] = "null";
                else
                    List(j, *l);
                break;
            }
        }
        return j;
    }

  private:
    // Gives each address the next number from 1 upwards and tells whether it is new. The size is
    // read before the insertion, and emplace leaves a known address with its old number. Lists and
    // records of both kinds draw from this one sequence, so an id is unique in the whole text.
    std::pair<int, bool> Id(const void* p) {
        auto [it, fresh] = _ids.emplace(p, static_cast<int>(_ids.size()) + 1);
        return {it->second, fresh};
    }
    // An empty slot becomes JSON null, the first meeting writes the full record, and later ones
    // write only a reference. The nested braces form an object, not an array, because every inner
    // element is a pair that starts with a string.
    Json Record(const std::shared_ptr<PetAliveData>& p) {
        if (!p) return nullptr;
        auto [id, fresh] = Id(p.get());
        if (!fresh) return Json{{"ref", id}};
        std::uint32_t bits;
        std::memcpy(&bits, &p->AwakeTimeRemain, 4);
        return Json{{"id", id}, {"AwakeTimeRemain", Number(p->AwakeTimeRemain)}, {"bits", Hex(bits, 8)}};
    }
    Json Record(const std::shared_ptr<SessionData>& s) {
        if (!s) return nullptr;
        auto [id, fresh] = Id(s.get());
        if (!fresh) return Json{{"ref", id}};
        // Length is stored as a plain tick count, with no second readable form, so the reader has
        // nothing to cross-check it against.
        return Json{{"id", id},
                    {"time", s->time.ToIsoString()},
                    {"raw", Hex(s->time.Raw(), 16)},
                    {"length", s->length.Ticks()}};
    }
    template <typename T>
    void List(Json& j, const StoreList<T>& list) {
        // The list takes its number before its items do: a first list gets 1 and its first new
        // record 2.
        auto [id, fresh] = Id(&list);
        if (!fresh) {
            j["ref"] = id;
            return;
        }
        j["id"] = id;
        j["size"] = list.Count();
        j["version"] = list.Version();
        Json items = Json::array();
        // Goes over the backing array including spare slots, so "items" can be longer than "size";
        // the reader needs both to restore the capacity.
        for (const auto& item : list.RawItems()) items.push_back(Record(item));
        j["items"] = std::move(items);
    }
    // Keyed by address, so the objects must stay alive for as long as the Writer does; the
    // dictionary being written holds them.
    std::unordered_map<const void*, int> _ids;
};

// Rebuilds values from pair objects and remembers the lists and records made so far, so that
// aliases in the file become shared pointers to one object again. Use a single instance for all
// pairs of a file, in file order.
class Reader {
  public:
    std::string error;

    // Keeps the first reason only, so a precise one such as an unknown field survives the general
    // "malformed list element" that the caller adds afterwards. It always returns false so that a
    // caller can fail in one statement.
    bool Fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }

    // The caller must have checked that "key" exists and is a string, since at() throws otherwise.
    // The output is assigned only once a value has been read completely.
    bool Value(const Json& j, StoreValue& out) {
        const auto type = j.find("type");
        if (type == j.end() || !type->is_string()) return Fail("value without a type");
        const std::string& t = type->get_ref<const std::string&>();
        const auto value = j.find("value");
        if (!OnlyFields(j, FieldsOf(t, j), "pair \"" + j.at("key").get<std::string>() + "\"")) return false;
        if (t == "null") {
            out = std::monostate{};
        } else if (t == "Int32") {
            // A number written with a fraction, such as 12.0, counts as floating point in the
            // parser and is refused.
            if (value == j.end() || !value->is_number_integer())
                return Fail("Int32 without an integer value");
            // Fetched as 64 bits so that the range is checked before narrowing: 2147483648 is
            // refused and does not wrap to a negative number.
            const auto v = value->get<std::int64_t>();
            if (v < INT32_MIN || v > INT32_MAX) return Fail("Int32 out of range");
            out = static_cast<std::int32_t>(v);
        } else if (t == "Boolean") {
            if (value == j.end() || !value->is_boolean()) return Fail("Boolean without a boolean value");
            out = value->get<bool>();
        } else if (t == "Single") {
            const auto f = Float(j, "value");
            if (!f) return Fail("Single without a value or bits");
            out = *f;
        } else if (t == "Double") {
            const auto d = DoubleOf(j);
            if (!d) return Fail("Double without a value or bits");
            out = *d;
        } else if (t == "DateTime") {
            const auto dt = Date(j, "value");
            // Date has already recorded its reason, as List does below, so nothing is added here.
            if (!dt) return false;
            out = *dt;
        } else if (t == "PetList") {
            auto l = List<PetAliveData>(j, _pets);
            if (!l) return false;
            out = l;
        } else if (t == "SessionList") {
            auto l = List<SessionData>(j, _sessions);
            if (!l) return false;
            out = l;
        } else {
            return Fail("unknown value type " + t);
        }
        return true;
    }

  private:
    // A missing field and one that does not parse look the same to the callers, which then fall
    // back on the readable number.
    std::optional<std::uint64_t> Bits(const Json& j, int digits) {
        const auto it = j.find("bits");
        return it == j.end() ? std::nullopt : ParseHex(*it, digits);
    }

    // The fields each kind of object may have. Anything else is refused rather than dropped at the next save:
    // a misspelt field is a hand edit that would otherwise be lost without a word.
    using Fields = std::span<const std::string_view>;
    static constexpr std::string_view kNullFields[] = {"key", "type"};
    static constexpr std::string_view kPlainFields[] = {"key", "type", "value"};
    static constexpr std::string_view kNumberFields[] = {"key", "type", "value", "bits"};
    static constexpr std::string_view kDateFields[] = {"key", "type", "value", "raw"};
    static constexpr std::string_view kListRefFields[] = {"key", "type", "ref"};
    static constexpr std::string_view kListFields[] = {"key", "type", "id", "size", "version", "items"};
    static constexpr std::string_view kPetFields[] = {"id", "AwakeTimeRemain", "bits"};
    static constexpr std::string_view kSessionFields[] = {"id", "time", "raw", "length"};
    static constexpr std::string_view kRecordRefFields[] = {"ref"};
    static Fields FieldsOf(const std::string& type, const Json& j) {
        if (type == "null") return kNullFields;
        if (type == "Int32" || type == "Boolean") return kPlainFields;
        if (type == "Single" || type == "Double") return kNumberFields;
        if (type == "DateTime") return kDateFields;
        // The mere presence of "ref" selects the short set, so a list that has both "ref" and
        // "items" is refused. Type names not matched above also reach this point, and Value turns
        // them down later.
        if (j.contains("ref")) return kListRefFields;
        return kListFields;
    }
    // Checks only for surplus names; whether a required field is present is left to the code that
    // reads it.
    bool OnlyFields(const Json& j, Fields allowed, const std::string& where) {
        for (const auto& [name, field] : j.items())
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
                return Fail("unknown field \"" + name + "\" in " + where);
        return true;
    }

    // A number is stored twice: readably under valueField and exactly as "bits". The bits win while they
    // still say the same number (they keep NaN payloads and the sign of zero); once the readable number was
    // edited by hand it wins, and either one alone is enough.
    std::optional<float> Float(const Json& j, const char* valueField) {
        // Eight digits are 32 bits, so the narrowing below loses nothing.
        const auto bits = Bits(j, 8);
        std::optional<float> exact;
        if (bits) {
            const auto b32 = static_cast<std::uint32_t>(*bits);
            float f;
            std::memcpy(&f, &b32, 4);
            exact = f;
        }
        const auto value = j.find(valueField);
        // Covers the null written for NaN and infinity. The result is empty when there are no
        // usable bits either, and the callers treat that as a failure.
        if (value == j.end() || !value->is_number()) return exact;
        // Narrowed first so that the comparison is made between floats: 0.1f is written out as a
        // longer double and must come back to the same float to count as unedited.
        const auto readable = static_cast<float>(value->get<double>());
        // Zero and minus zero compare equal, so the bits decide the sign. With bits 0x3f000000
        // (0.5), a value of 0.5 returns the bits, while a value edited to 0.75 differs and is
        // returned itself.
        if (exact && (*exact == readable || (std::isnan(*exact) && std::isnan(readable)))) return exact;
        return readable;
    }
    // Follows the same rule as Float without the narrowing. It relies on the JSON library writing
    // a double so that it reads back as the identical number; otherwise untouched values would
    // look edited.
    std::optional<double> DoubleOf(const Json& j) {
        const auto bits = Bits(j, 16);
        std::optional<double> exact;
        if (bits) {
            double d;
            std::memcpy(&d, &*bits, 8);
            exact = d;
        }
        const auto value = j.find("value");
        if (value == j.end() || !value->is_number()) return exact;
        const double readable = value->get<double>();
        if (exact && (*exact == readable || (std::isnan(*exact) && std::isnan(readable)))) return exact;
        return readable;
    }
    // A date is read from its exact "raw" word; a readable text beside it that says another date was edited
    // by hand, and since we cannot tell which kind of date was meant, that is refused rather than ignored.
    std::optional<Platform::DateTime> Date(const Json& j, const char* valueField) {
        // The contains test must come first, because operator[] on a constant object requires the
        // field to exist.
        const auto raw = j.contains("raw") ? ParseHex(j["raw"], 16) : std::nullopt;
        const auto dt = raw ? Platform::DateTime::FromRaw(*raw) : std::nullopt;
        // The comma records the reason through Fail and then returns the empty optional.
        if (!dt) return Fail("DateTime without a valid raw value"), std::nullopt;
        const auto value = j.find(valueField);
        // The text may be left out. If present, it must match the formatted date character for
        // character, so the same moment written in another style is refused too.
        if (value != j.end() &&
            (!value->is_string() || value->get_ref<const std::string&>() != dt->ToIsoString()))
            return Fail("DateTime text " + value->dump() + " does not match its raw value"), std::nullopt;
        return dt;
    }
    // Missing, non-integer and out-of-range fields all come back empty, so callers cannot tell
    // them apart.
    static std::optional<int> IntField(const Json& j, const char* name) {
        const auto it = j.find(name);
        if (it == j.end() || !it->is_number_integer()) return std::nullopt;
        const auto v = it->get<std::int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return static_cast<int>(v);
    }

    // The unnamed pointer only selects the overload for the element type; List passes a typed
    // null. A null result may come without a recorded reason, which List then supplies.
    std::shared_ptr<PetAliveData> NewRecord(const Json& j, const PetAliveData*) {
        if (!OnlyFields(j, kPetFields, "a pet record")) return nullptr;
        const auto f = Float(j, "AwakeTimeRemain");
        if (!f) return nullptr;
        return std::make_shared<PetAliveData>(*f);
    }
    std::shared_ptr<SessionData> NewRecord(const Json& j, const SessionData*) {
        if (!OnlyFields(j, kSessionFields, "a session record")) return nullptr;
        const auto dt = Date(j, "time");
        const auto length = j.find("length");
        if (!dt || length == j.end() || !length->is_number_integer()) return nullptr;
        return std::make_shared<SessionData>(*dt, Platform::TimeSpan(length->get<std::int64_t>()));
    }

    // Objects already read, by their id in the file. Lists and records are kept apart so that a
    // list reference cannot resolve to a record, and there is one Memo per element type so that a
    // session list cannot refer to a pet list.
    template <typename T>
    struct Memo {
        std::unordered_map<int, std::shared_ptr<StoreList<T>>> lists;
        std::unordered_map<int, std::shared_ptr<T>> records;
    };

    // Returns the list already built for a reference, or builds a new one from the full form. For
    // items {"id": 2}-style record, {"ref": 2}, null, the first two slots share one record and the
    // third stays empty.
    template <typename T>
    std::shared_ptr<StoreList<T>> List(const Json& j, Memo<T>& memo) {
        if (const auto ref = IntField(j, "ref")) {
            const auto it = memo.lists.find(*ref);
            if (it == memo.lists.end()) return Fail("reference to an unknown list"), nullptr;
            return it->second;
        }
        const auto id = IntField(j, "id");
        const auto size = IntField(j, "size");
        const auto version = IntField(j, "version");
        const auto items = j.find("items");
        if (!id || !size || !version || items == j.end() || !items->is_array())
            return Fail("malformed list"), nullptr;
        if (memo.lists.contains(*id) || memo.records.contains(*id))
            return Fail("two objects with one id"), nullptr;
        std::vector<std::shared_ptr<T>> slots;
        slots.reserve(items->size());
        for (const Json& item : *items) {
            if (item.is_null()) {
                // Empty slots are kept, as the number of slots carries the capacity.
                slots.emplace_back();
                continue;
            }
            if (!item.is_object()) return Fail("malformed list element"), nullptr;
            if (const auto ref = IntField(item, "ref")) {
                if (!OnlyFields(item, kRecordRefFields, "a record reference")) return nullptr;
                const auto it = memo.records.find(*ref);
                if (it == memo.records.end()) return Fail("reference to an unknown record"), nullptr;
                slots.push_back(it->second);
                continue;
            }
            const auto rid = IntField(item, "id");
            auto rec = NewRecord(item, static_cast<const T*>(nullptr));
            if (!rid || !rec) return Fail("malformed list element"), nullptr;
            if (memo.records.contains(*rid) || memo.lists.contains(*rid))
                return Fail("two objects with one id"), nullptr;
            // Registered at once, so a later slot of the same list can already refer to it.
            memo.records.emplace(*rid, rec);
            slots.push_back(std::move(rec));
        }
        auto list = std::make_shared<StoreList<T>>();
        if (!list->Restore(std::move(slots), *size, *version))
            return Fail("list size does not fit its items"), nullptr;
        // Registered only after Restore has accepted it, so a reference never yields a half-built
        // list.
        memo.lists.emplace(*id, list);
        return list;
    }

    Memo<PetAliveData> _pets;
    Memo<SessionData> _sessions;
};

// Nesting depth outside strings, so a hostile text cannot drive the parser deep.
bool ShallowEnough(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that an escaped quote does not end the string
            // and brackets after it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::string Write(const DataDict& data) {
    const StoreDictionary& d = data.Dict();
    Json root;
    root["Version"] = d.Version();
    root["HashSize"] = d.HashSize();
    Json pairs = Json::array();
    // Must be one Writer for all pairs: a fresh one for each would restart the numbering and lose
    // the sharing between keys.
    Writer w;
    d.ForEach([&](const std::string& key, const StoreValue& v) { pairs.push_back(w.Value(key, v)); });
    root["KeyValuePairs"] = std::move(pairs);
    // Keys are UTF-8 from the game; a stray invalid byte from an old file is replaced rather than failing the
    // save.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

namespace {

// Parses the whole text, refusing what the parser alone would let through: it keeps only one of
// two same-named fields, and a hand-edited file may well have both. Null with the reason set.
std::optional<Json> ParseWithoutDuplicates(const std::string& body, std::string& error) {
    // One set of names for each object currently open, innermost last. The same name in an outer
    // and an inner object is therefore no duplicate: {"a": 1, "b": {"a": 2}} passes.
    std::vector<std::unordered_set<std::string>> open;
    std::string duplicate;
    const Json::parser_callback_t noDuplicates = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) open.emplace_back();
        if (event == Json::parse_event_t::object_end && !open.empty()) open.pop_back();
        if (event == Json::parse_event_t::key && !open.empty() &&
            !open.back().insert(parsed.get<std::string>()).second && duplicate.empty())
            duplicate = parsed.get<std::string>();
        // Returning true keeps every element; the callback only observes.
        return true;
    };
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
    // It is tested before the duplicate, and so is the error reported when both occur.
    Json root = Json::parse(body, noDuplicates, false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!duplicate.empty()) {
        error = "field \"" + duplicate + "\" given twice in one object";
        return std::nullopt;
    }
    return root;
}

// The store object's three fields, and nothing else beside them.
struct StoreHeader {
    std::int32_t version = 0;
    std::int32_t hashSize = 0;
    // Points into the parsed root and owns nothing, so the root must outlive the header; Read
    // keeps both as locals.
    const Json* pairs = nullptr;
};

std::optional<StoreHeader> ReadHeader(const Json& root, std::string& error) {
    if (!root.is_object()) {
        error = "not a store object";
        return std::nullopt;
    }
    const auto version = root.find("Version");
    const auto hashSize = root.find("HashSize");
    const auto pairsIt = root.find("KeyValuePairs");
    auto intOf = [](const Json& j) -> std::optional<std::int32_t> {
        if (!j.is_number_integer()) return std::nullopt;
        const auto v = j.get<std::int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(v);
    };
    // An absent field and one of the wrong type or range give the same empty result and share one
    // message below.
    const auto v = version == root.end() ? std::nullopt : intOf(*version);
    const auto h = hashSize == root.end() ? std::nullopt : intOf(*hashSize);
    if (!v || !h || pairsIt == root.end() || !pairsIt->is_array()) {
        error = "missing Version, HashSize or KeyValuePairs";
        return std::nullopt;
    }
    for (const auto& [name, field] : root.items())
        if (name != "Version" && name != "HashSize" && name != "KeyValuePairs") {
            error = "unknown field \"" + name + "\" in the store";
            return std::nullopt;
        }
    return StoreHeader{*v, *h, &*pairsIt};
}

// Every pair in file order; false at the first one that is not a key with a value.
bool ReadPairs(const Json& pairsJson, std::vector<std::pair<std::string, StoreValue>>& pairs,
               std::string& error) {
    Reader reader;
    for (const Json& p : pairsJson) {
        // The end iterator stands in for a pair that is not an object, on which a lookup by name
        // makes no sense.
        const auto key = p.is_object() ? p.find("key") : p.end();
        if (!p.is_object() || key == p.end() || !key->is_string()) {
            error = "pair without a string key";
            return false;
        }
        StoreValue value;
        if (!reader.Value(p, value)) {
            error = reader.error;
            return false;
        }
        // Pairs read before a failure stay in the vector; Read returns without using them.
        pairs.emplace_back(key->get<std::string>(), std::move(value));
    }
    return true;
}

// The bucket count is only a hint for people editing the file: the pairs are the data. A count the
// dictionary cannot start from (none, negative, absurd) is replaced by the one a new dictionary starts
// with, and the table grows from there as the pairs go in, as if they had been added one by one.
std::int32_t StartingBuckets(std::int32_t hinted, bool noPairs) {
    if (!noPairs && (hinted <= 0 || hinted > StoreDictionary::MaxLoadableHashSize))
        return HashSizes::GetPrime(0);
    // An empty dictionary may have no buckets at all, so a hint of 0 stays 0 and -5 becomes 0.
    if (noPairs && hinted < 0) return 0;
    return hinted;
}

}  // namespace

ReadResult Read(const std::string& input) {
    ReadResult result;
    if (input.size() > Nrbf::kMaxFileBytes) {
        result.error = Nrbf::kTooLargeError;
        return result;
    }
    std::string_view text(input);
    // The mark is three bytes long, and only one at the very start is removed.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(3);
    const std::string body(text);
    // Has to run before the parse, as its purpose is to keep the parser from ever seeing deep
    // input.
    if (!ShallowEnough(body)) {
        result.error = "nested too deeply";
        return result;
    }
    const std::optional<Json> root = ParseWithoutDuplicates(body, result.error);
    if (!root) return result;
    const std::optional<StoreHeader> header = ReadHeader(*root, result.error);
    if (!header) return result;
    std::vector<std::pair<std::string, StoreValue>> pairs;
    if (!ReadPairs(*header->pairs, pairs, result.error)) return result;
    // Must be worked out before the pairs are moved into Rebuild, while empty() still describes
    // the file.
    const std::int32_t buckets = StartingBuckets(header->hashSize, pairs.empty());
    std::string why;
    auto dict = StoreDictionary::Rebuild(header->version, buckets, std::move(pairs), &why);
    if (!dict) {
        result.error = "inconsistent dictionary: " + why;
        return result;
    }
    result.data = DataDict(std::move(*dict));
    return result;
}

}  // namespace DataManager::JsonStoreFormat
