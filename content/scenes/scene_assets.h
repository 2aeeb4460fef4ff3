#pragma once
// Small helpers the scene builders share for the data assets they make and find.
#include "persistence/saved_data_object.h"
#include "platform/log.h"
#include "platform/object.h"

namespace DataManager {
class BinaryDataStorage;
class MoneyStoreObject;
}  // namespace DataManager
namespace Ui {
class PopupEvent;
class ToastEvent;
}  // namespace Ui
namespace SoundManager {
class SoundManagerEvent;
}

namespace Content {

// The run's shared data assets, reached by type (Shared().gold) instead of looked up by name;
// CreateAssets fills it as it makes them.
struct SharedAssets : Platform::DataAsset {
    DataManager::BinaryDataStorage* gameData = nullptr;
    DataManager::MoneyStoreObject* gold = nullptr;
    DataManager::MoneyStoreObject* hearts = nullptr;
    DataManager::SavedDataIntObject* levelIndex = nullptr;
    Ui::PopupEvent* popupEvent = nullptr;
    Ui::ToastEvent* toastEvent = nullptr;
    SoundManager::SoundManagerEvent* soundManagerEvent = nullptr;
};
// The shared assets of this run; all empty (logged) before CreateAssets.
const SharedAssets& Shared();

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
