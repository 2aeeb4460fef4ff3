#pragma once
// Small helpers the scene builders share for the data assets they make and find.
#include "persistence/saved_data_object.h"
#include "platform/log.h"
#include "platform/object.h"

namespace Content {

// A saved value named as its key, in the store given, with the default of a fresh profile.
template <typename Saved>
Saved* MakeSaved(const char* name, DataManager::AbstractDataStorage* store,
                 typename Saved::ValueType defaultValue) {
    auto* saved = Platform::Assets::Create<Saved>(name);
    saved->sourceData = store;
    saved->dataKey = name;
    saved->defaultValue = defaultValue;
    return saved;
}

// A data asset the scene needs; a missing one is logged (the assets were not made first).
template <typename T>
T* Asset(const char* name) {
    T* found = Platform::Assets::Find<T>(name);
    if (!found) Platform::Log::Error("Asset {0} is missing; was Content::CreateAssets() called?", name);
    return found;
}

}  // namespace Content
