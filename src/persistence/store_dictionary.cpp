/*
 * Keeps the pairs in a slot vector, whose order is the enumeration order, with a hash index from
 * key to slot for lookups. Set and Add bring new keys to Insert, which takes a freed slot before
 * it appends one, while Remove blanks a slot and chains it as free without moving the others. The
 * capacity is a number grown along the prime series, with no bucket array behind it. Rebuild
 * replays stored pairs through Insert and then puts the stored version over the one those inserts
 * counted.
 */
#include "persistence/store_dictionary.h"

#include <cmath>
#include <limits>

namespace DataManager {

namespace HashSizes {
namespace {
constexpr std::int32_t kPrimes[] = {
    3,       7,       11,      17,      23,      29,     37,      47,      59,      71,      89,
    107,     131,     163,     197,     239,     293,    353,     431,     521,     631,     761,
    919,     1103,    1327,    1597,    1931,    2333,   2801,    3371,    4049,    4861,    5839,
    7013,    8419,    10103,   12143,   14591,   17519,  21023,   25229,   30293,   36353,   43627,
    52361,   62851,   75431,   90523,   108631,  130363, 156437,  187751,  225307,  270371,  324449,
    389357,  467237,  560689,  672827,  807403,  968897, 1162687, 1395263, 1674319, 2009191, 2411033,
    2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
constexpr std::int32_t kHashPrime = 101;
constexpr std::int32_t kMaxPrimeArrayLength = 0x7FEFFFFD;

bool IsPrime(std::int32_t candidate) {
    if ((candidate & 1) == 0) return candidate == 2;
    const auto limit = static_cast<std::int32_t>(std::sqrt(static_cast<double>(candidate)));
    for (std::int32_t d = 3; d <= limit; d += 2)
        if (candidate % d == 0) return false;
    return true;
}
}  // namespace

std::int32_t GetPrime(std::int32_t min) {
    if (min < 0) return -1;
    for (std::int32_t p : kPrimes)
        if (p >= min) return p;
    // Past the list only odd numbers are tried, and min | 1 makes an even start odd: 7199370
    // begins at 7199371. Primes one above a multiple of 101 are passed over, as the runtime's
    // series does.
    for (std::int32_t i = min | 1; i < std::numeric_limits<std::int32_t>::max(); i += 2)
        if (IsPrime(i) && (i - 1) % kHashPrime != 0) return i;
    return min;
}

std::int32_t ExpandPrime(std::int32_t oldSize) {
    // Doubled in 64 bits so that a large size cannot overflow. A full table of 3 asks for at least
    // 6 and gets 7; one of 7 asks for 14 and gets 17.
    const std::int64_t newSize = 2 * static_cast<std::int64_t>(oldSize);
    if (newSize > kMaxPrimeArrayLength && kMaxPrimeArrayLength > oldSize) return kMaxPrimeArrayLength;
    return GetPrime(
        static_cast<std::int32_t>(std::min<std::int64_t>(newSize, std::numeric_limits<std::int32_t>::max())));
}
}  // namespace HashSizes

// The pointer leads into _entries, so it dangles once an insert reallocates the vector.
const StoreValue* StoreDictionary::Find(std::string_view key) const {
    const auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[static_cast<std::size_t>(it->second)].value;
}

StoreValue* StoreDictionary::Find(std::string_view key) {
    const auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[static_cast<std::size_t>(it->second)].value;
}

std::int32_t StoreDictionary::Insert(const std::string& key, StoreValue value) {
    if (_capacity == 0) _capacity = HashSizes::GetPrime(0);
    std::int32_t slot = 0;
    if (_freeCount > 0) {
        slot = _freeList;
        // The link has to be read before nextFree is reset below, or the rest of the chain would
        // be lost.
        _freeList = _entries[static_cast<std::size_t>(slot)].nextFree;
        --_freeCount;
    } else {
        if (_count == _capacity) _capacity = HashSizes::ExpandPrime(_count);
        slot = _count++;
        _entries.emplace_back();
    }
    // Taken after emplace_back, which may move the entries.
    Entry& e = _entries[static_cast<std::size_t>(slot)];
    e.key = key;
    e.value = std::move(value);
    e.nextFree = -1;
    e.used = true;
    _index.emplace(key, slot);
    ++_version;
    return slot;
}

void StoreDictionary::Set(const std::string& key, StoreValue value) {
    // A replaced value stays in its slot, so the key keeps its place in the order.
    if (StoreValue* existing = Find(key)) {
        *existing = std::move(value);
        ++_version;
        return;
    }
    Insert(key, std::move(value));
}

bool StoreDictionary::Add(const std::string& key, StoreValue value) {
    if (Contains(key)) return false;
    Insert(key, std::move(value));
    return true;
}

bool StoreDictionary::Remove(std::string_view key) {
    const auto it = _index.find(key);
    if (it == _index.end()) return false;
    // Copied out because the erase invalidates the iterator.
    const std::int32_t slot = it->second;
    _index.erase(it);
    Entry& e = _entries[static_cast<std::size_t>(slot)];
    e.key.clear();
    e.value = std::monostate{};
    e.used = false;
    // Pushes the slot on the chain. After removing slot 0 and then slot 2, the head is 2 and links
    // to 0, so the next two inserts fill 2, then 0.
    e.nextFree = _freeList;
    _freeList = slot;
    ++_freeCount;
    ++_version;
    return true;
}

std::vector<std::pair<std::string, StoreValue>> StoreDictionary::Pairs() const {
    std::vector<std::pair<std::string, StoreValue>> out;
    out.reserve(static_cast<std::size_t>(Count()));
    ForEach([&](const std::string& k, const StoreValue& v) { out.emplace_back(k, v); });
    return out;
}

std::optional<StoreDictionary> StoreDictionary::Rebuild(std::int32_t version, std::int32_t hashSize,
                                                        std::vector<std::pair<std::string, StoreValue>> pairs,
                                                        std::string* error) {
    auto fail = [&](const char* why) -> std::optional<StoreDictionary> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (hashSize < 0) return fail("negative HashSize");
    if (hashSize > MaxLoadableHashSize) return fail("HashSize too large");
    StoreDictionary d;
    if (hashSize != 0) {
        d._capacity = HashSizes::GetPrime(hashSize);
        d._entries.reserve(pairs.size());
        d._index.reserve(pairs.size());
        for (auto& [key, value] : pairs) {
            // Checked before Insert, which would fill a second slot for the key while the index
            // stayed on the first.
            if (d.Contains(key)) return fail("duplicate key");
            d.Insert(key, std::move(value));
        }
    }
    // With no buckets the runtime never looks at the pairs.
    d._version = version;
    return d;
}

const char* StoreValueTypeName(const StoreValue& value) {
    // The cases follow the order of the alternatives in StoreValue, so a change of that order has
    // to be made here too.
    switch (value.index()) {
        case 0:
            return "null";
        case 1:
            return "Int32";
        case 2:
            return "Boolean";
        case 3:
            return "Single";
        case 4:
            return "Double";
        case 5:
            return "DateTime";
        case 6:
            return "PetList";
        default:
            return "SessionList";
    }
}

}  // namespace DataManager
