#pragma once
// Assembles the game's scenes and data assets: the one entry point the executables call.
#include <memory>
#include <string>

#include "platform/world.h"

namespace Content {

// Where the JSON content lives (levels, texts, tables): TILE_MEADOW_CONTENT when set, else the
// installed folder beside the running program, else the source tree this build came from.
std::string ContentDir();
// The content an installed program ships with: `exe`'s folder's ../share/tile-meadow (for
// /usr/games/tile-meadow, /usr/share/tile-meadow), when it holds the texts; empty otherwise.
std::string InstalledContentDir(const std::string& exe);
// The content folder of the source tree this build came from, whatever the environment says.
std::string BuiltInContentDir();

struct ContentCatalogue;

// Creates the data assets (stores, saved values, services) once per run, from the content read
// at start-up.
void CreateAssets(std::shared_ptr<const ContentCatalogue> content);
// The same, reading ContentDir() first.
void CreateAssets();

// Registers every scene of the game with the world (0: start-up, 1: game).
void RegisterScenes(Platform::World& world);

// Names of the data assets CreateAssets makes. The scenes reach them by type (Shared() in
// scene_assets.h, and each part's bundle); the names stay for the tools and tests that look an
// asset up by name. The saved values use their name as their key in the store.
namespace AssetNames {
// Stores: the player's progress in the binary store, the settings in the JSON one.
inline constexpr const char* kGameDataStore = "GameData";  // BinaryDataStorage, "GameData.dat"
inline constexpr const char* kSettingsStore = "Settings";  // JsonDataStorage, "Settings.json"
// Saved values (GameData unless noted).
inline constexpr const char* kGold = "Gold";                      // MoneyStoreObject
inline constexpr const char* kHeart = "Heart";                    // MoneyStoreObject
inline constexpr const char* kLevelIndex = "LevelIndex";          // SavedDataIntObject, zero-based
inline constexpr const char* kBoosterShuffle = "BoosterShuffle";  // SavedDataIntObject, uses left
// SavedDataBoolObject each: the booster's first-time hint has shown.
inline constexpr const char* kBoosterHintShuffle = "BoosterHintShuffle";
inline constexpr const char* kBoosterHintUndo = "BoosterHintUndo";
inline constexpr const char* kBoosterHintAutoPick = "BoosterHintAutoPick";
inline constexpr const char* kBoosterUndo = "BoosterUndo";          // SavedDataIntObject
inline constexpr const char* kBoosterAutoPick = "BoosterAutoPick";  // SavedDataIntObject
inline constexpr const char* kSoundOn = "SoundOn";                  // SavedDataBoolObject, Settings
inline constexpr const char* kMusicOn = "MusicOn";                  // SavedDataBoolObject, Settings
inline constexpr const char* kLanguage = "Language";  // SavedDataIntObject, Settings: -1 = the device's
inline constexpr const char* kLanguageChoice = "LanguageChoice";
// The hearts leaderboard: its configuration and the board's 64-bit id on the score server.
inline constexpr const char* kLeaderboardConfig = "LeaderboardConfig";  // Leaderboard::LeaderboardConfig
inline constexpr const char* kHeartsLeaderboardId = "1";
// Access points.
inline constexpr const char* kPopupEvent = "PopupEvent";
inline constexpr const char* kToastEvent = "ToastEvent";
inline constexpr const char* kSoundManagerEvent = "SoundManagerEvent";
inline constexpr const char* kPopSoundPlayerEvent = "PopSoundPlayerEvent";
}  // namespace AssetNames

}  // namespace Content
