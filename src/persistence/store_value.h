#pragma once
// A value as a save store holds it: one of the few types a store may contain, kept as the exact type it
// was written with (an int stays an int; reading it as a float is a type mismatch, not a conversion).
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "persistence/store_list.h"
#include "persistence/store_records.h"
#include "platform/datetime.h"

namespace DataManager {

using PetAliveList = StoreList<Pet::PetAliveData>;
using SessionList = StoreList<Packs::NotificationManager::SessionData>;
using PetAliveListPtr = std::shared_ptr<PetAliveList>;
using SessionListPtr = std::shared_ptr<SessionList>;

// std::monostate is the stored empty reference.
using StoreValue = std::variant<std::monostate, std::int32_t, bool, float, double, Platform::DateTime,
                                PetAliveListPtr, SessionListPtr>;

// The value's type name as the save files and dumps call it ("Int32", "PetList", ...).
const char* StoreValueTypeName(const StoreValue& value);

template <typename T>
inline constexpr bool IsStoreValueType =
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, bool> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_same_v<T, Platform::DateTime>;
template <typename T>
inline constexpr bool IsStoreReferenceType =
    std::is_same_v<T, PetAliveListPtr> || std::is_same_v<T, SessionListPtr>;

}  // namespace DataManager
