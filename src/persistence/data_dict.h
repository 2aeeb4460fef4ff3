#pragma once
// The object a save store keeps in memory and writes to its file: one string-keyed dictionary of values.
#include <stdexcept>
#include <string>
#include <type_traits>

#include "persistence/store_dictionary.h"
#include "persistence/store_value.h"

namespace DataManager {

// Reading a key with another type than the one stored under it. The stored value is left alone.
class TypeMismatchException : public std::runtime_error {
  public:
    TypeMismatchException(const std::string& key, const char* stored, const char* asked)
        : std::runtime_error("Value of key \"" + key + "\" is " + stored + ", not " + asked), _key(key) {}
    const std::string& Key() const { return _key; }

  private:
    std::string _key;
};

template <typename T>
constexpr const char* StoreTypeName() {
    if constexpr (std::is_same_v<T, std::int32_t>)
        return "Int32";
    else if constexpr (std::is_same_v<T, bool>)
        return "Boolean";
    else if constexpr (std::is_same_v<T, float>)
        return "Single";
    else if constexpr (std::is_same_v<T, double>)
        return "Double";
    else if constexpr (std::is_same_v<T, Platform::DateTime>)
        return "DateTime";
    else if constexpr (std::is_same_v<T, PetAliveListPtr>)
        return "PetList";
    else
        return "SessionList";
}

namespace BaseDataStorage {

class DataDict {
  public:
    DataDict() = default;
    explicit DataDict(StoreDictionary dict) : _dict(std::move(dict)) {}

    // The stored value, or defaultValue, which is then stored under the key (a list default becomes the live
    // stored list). Value types must match exactly; a list type also accepts a stored empty reference.
    template <typename T>
    T GetData(const std::string& dataKey, T defaultValue) {
        static_assert(IsStoreValueType<T> || IsStoreReferenceType<T>, "not a type a save store can hold");
        if (const StoreValue* stored = _dict.Find(dataKey)) {
            if (const T* v = std::get_if<T>(stored)) return *v;
            if constexpr (IsStoreReferenceType<T>) {
                if (std::holds_alternative<std::monostate>(*stored)) return T{};
            }
            throw TypeMismatchException(dataKey, StoreValueTypeName(*stored), StoreTypeName<T>());
        }
        _dict.Set(dataKey, defaultValue);
        return defaultValue;
    }

    void SetData(const std::string& key, StoreValue data) { _dict.Set(key, std::move(data)); }

    const StoreDictionary& Dict() const { return _dict; }
    StoreDictionary& Dict() { return _dict; }

  private:
    StoreDictionary _dict;
};

}  // namespace BaseDataStorage

using BaseDataStorage::DataDict;

}  // namespace DataManager
