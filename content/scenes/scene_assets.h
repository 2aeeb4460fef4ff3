#pragma once
// Small helpers the scene builders share for the data assets they make and find.
#include "persistence/saved_data_object.h"
#include "platform/log.h"
#include "platform/object.h"

namespace DataManager {
class BinaryDataStorage;
class JsonDataStorage;
class MoneyStoreObject;
}  // namespace DataManager
namespace Ui {
class PopupEvent;
class ToastEvent;
}  // namespace Ui
namespace SoundManager {
class SoundManagerEvent;
class PopSoundPlayerEvent;
}  // namespace SoundManager
namespace Localization {
class LanguageChoice;
}
namespace Leaderboard {
class LeaderboardConfig;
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
    DataManager::JsonDataStorage* settings = nullptr;
    DataManager::SavedDataBoolObject* soundOn = nullptr;
    DataManager::SavedDataBoolObject* musicOn = nullptr;
    Localization::LanguageChoice* languageChoice = nullptr;
    SoundManager::PopSoundPlayerEvent* popSoundPlayerEvent = nullptr;
    Leaderboard::LeaderboardConfig* leaderboardConfig = nullptr;
    // A booster's saved uses and whether its first-time hint has shown.
    struct Booster {
        DataManager::SavedDataIntObject* uses = nullptr;
        DataManager::SavedDataBoolObject* hintSeen = nullptr;
    };
    Booster shuffle, undo, autoPick;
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

// A part's bundle of typed asset handles (made once with Assets::Provide when its assets are
// made), or an empty one, logged, when the assets were not made first.
template <typename Bundle>
const Bundle& Located(const char* part) {
    if (const Bundle* found = Platform::Assets::Locate<Bundle>()) return *found;
    static const Bundle kNone;
    Platform::Log::Error("The {0} assets are missing; was Content::CreateAssets() called?", part);
    return kNone;
}

}  // namespace Content
