#pragma once
// The string-keyed dictionary inside a DataDict. Its observable state must match the runtime's generic
// dictionary, because the save file carries it: a change counter (Version), the bucket count (HashSize, a
// prime from a fixed growth series) and the order of the key-value pairs, which is the order of the
// internal entry slots, where a removed key's slot is reused by the next added key (last freed first).
// Hash values play no part in any of that, so lookups use an ordinary hash map beside the slots.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "persistence/store_value.h"

namespace DataManager {

namespace HashSizes {
// The bucket-count series: the smallest listed prime >= min, beyond the list the next suitable prime.
std::int32_t GetPrime(std::int32_t min);
// The bucket count after growing a full table of oldSize entries.
std::int32_t ExpandPrime(std::int32_t oldSize);
}  // namespace HashSizes

class StoreDictionary {
  public:
    StoreDictionary() = default;

    std::int32_t Count() const { return _count - _freeCount; }
    std::int32_t Version() const { return _version; }
    std::int32_t HashSize() const { return _capacity; }
    std::int32_t FreeCount() const { return _freeCount; }

    const StoreValue* Find(std::string_view key) const;
    StoreValue* Find(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    // Adds the key or replaces its value; either way the dictionary counts a change.
    void Set(const std::string& key, StoreValue value);
    // Adds a new key; false (and no change) when the key is already there.
    bool Add(const std::string& key, StoreValue value);
    bool Remove(std::string_view key);

    // Calls f(key, value) for every pair in enumeration order.
    template <typename F>
    void ForEach(F&& f) const {
        for (const Entry& e : _entries)
            if (e.used) f(e.key, e.value);
    }
    std::vector<std::pair<std::string, StoreValue>> Pairs() const;

    // Builds the dictionary the way the runtime does after reading one from a file: a table sized for the
    // stored bucket count, the pairs added in order, then the stored Version. Empty when the parts are
    // inconsistent (negative or absurd size, a duplicate key); the runtime fails those loads too. With a
    // bucket count of 0 the pairs are never looked at, as in the runtime, so callers that may hold pairs
    // under a count of 0 decide first (the binary reader refuses such a file, the JSON reader sizes the
    // table from the pairs).
    static std::optional<StoreDictionary> Rebuild(std::int32_t version, std::int32_t hashSize,
                                                  std::vector<std::pair<std::string, StoreValue>> pairs,
                                                  std::string* error = nullptr);
    // Upper bound on a stored bucket count we accept (the runtime would try to allocate it).
    static constexpr std::int32_t MaxLoadableHashSize = 1 << 24;

  private:
    struct Entry {
        std::string key;
        StoreValue value;
        std::int32_t nextFree = -1;
        bool used = false;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::int32_t Insert(const std::string& key, StoreValue value);

    std::vector<Entry> _entries;  // slots 0 .. _count-1, in enumeration order
    std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>> _index;
    std::int32_t _capacity = 0;
    std::int32_t _count = 0;
    std::int32_t _freeList = -1;
    std::int32_t _freeCount = 0;
    std::int32_t _version = 0;
};

}  // namespace DataManager
