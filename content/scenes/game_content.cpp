#include "scenes/game_content.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "art/game_art.h"
#include "persistence/data_storage.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "scenes/content_catalogue.h"
#include "scenes/debug_panel.h"
#include "scenes/farm_scene.h"
#include "scenes/game_scene.h"
#include "scenes/puzzle_scene.h"
#include "scenes/reminders.h"
#include "scenes/rewards_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "services/leaderboard.h"
#include "services/notification_manager.h"
#include "services/standins/install.h"
#include "shell/pop_sound_player.h"
#include "shell/popup.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"
#include "shell/toast.h"
#include "sound/game_sounds.h"

namespace Content {

namespace {

// The texts were read with the rest of the content; a problem is told by the name the game's log
// has always used for the file ("texts/<file>.json").
void InstallTexts() {
    for (const ContentCatalogue::TextSource& source : Catalogue().texts) {
        Localization::TextFile file;
        file.texts = source.file.texts;
        for (const std::string& p : source.file.problems)
            file.problems.push_back(p.starts_with(source.path) ? source.name + p.substr(source.path.size())
                                                               : p);
        Localization::InstallTextFile(file, source.name);
    }
}

}  // namespace

const SharedAssets& Shared() {
    if (const SharedAssets* shared = Platform::Assets::Locate<SharedAssets>()) return *shared;
    static const SharedAssets kNone;
    Platform::Log::Error("The shared assets are missing; was Content::CreateAssets() called?");
    return kNone;
}

void CreateAssets() {
    CreateAssets(ReadContent(ContentDir()));
}

namespace {

// The two stores, and the progress and settings saved in them.
void CreateSavedValues(SharedAssets& shared) {
    using namespace AssetNames;
    auto* gameData = Platform::Assets::Create<DataManager::BinaryDataStorage>(kGameDataStore);
    shared.gameData = gameData;
    gameData->fileName = "GameData.dat";
    auto* settings = Platform::Assets::Create<DataManager::JsonDataStorage>(kSettingsStore);
    shared.settings = settings;
    settings->fileName = "Settings.json";

    shared.gold = MakeSaved<DataManager::MoneyStoreObject>(kGold, gameData, 0.0);
    shared.hearts = MakeSaved<DataManager::MoneyStoreObject>(kHeart, gameData, 0.0);
    // The boards loop after the first ones, so any level index is playable; the bound only tells a
    // crafted one.
    const auto counter = [gameData](const char* name, int defaultValue) {
        auto* saved = MakeSaved<DataManager::SavedDataIntObject>(name, gameData, defaultValue);
        saved->lowest = 0;
        saved->highest = DataManager::kMaxSavedCount;
        return saved;
    };
    shared.levelIndex = counter(kLevelIndex, 0);
    shared.shuffle.uses = counter(kBoosterShuffle, 3);
    shared.undo.uses = counter(kBoosterUndo, 3);
    shared.autoPick.uses = counter(kBoosterAutoPick, 3);
    const auto hint = [gameData](const char* name) {
        return MakeSaved<DataManager::SavedDataBoolObject>(name, gameData, false);
    };
    shared.shuffle.hintSeen = hint(kBoosterHintShuffle);
    shared.undo.hintSeen = hint(kBoosterHintUndo);
    shared.autoPick.hintSeen = hint(kBoosterHintAutoPick);
    shared.soundOn = MakeSaved<DataManager::SavedDataBoolObject>(kSoundOn, settings, true);
    shared.musicOn = MakeSaved<DataManager::SavedDataBoolObject>(kMusicOn, settings, true);
    auto* language = Platform::Assets::Create<Localization::LanguageChoice>(kLanguageChoice);
    shared.languageChoice = language;
    language->saved = MakeSaved<DataManager::SavedDataIntObject>(kLanguage, settings,
                                                                 Localization::LanguageChoice::kFollowDevice);
    language->Publish();
}

// The access points that scenes and long-lived objects meet through.
void CreateAccessPoints(SharedAssets& shared) {
    using namespace AssetNames;
    shared.popupEvent = Platform::Assets::Create<Ui::PopupEvent>(kPopupEvent);
    auto* toasts = Platform::Assets::Create<Ui::ToastEvent>(kToastEvent);
    shared.toastEvent = toasts;
    toasts->rewardNotReady = Localization::FindText("reward_not_ready");
    shared.soundManagerEvent = Platform::Assets::Create<SoundManager::SoundManagerEvent>(kSoundManagerEvent);
    shared.popSoundPlayerEvent =
        Platform::Assets::Create<SoundManager::PopSoundPlayerEvent>(kPopSoundPlayerEvent);
}

}  // namespace

void CreateAssets(std::shared_ptr<const ContentCatalogue> content) {
    InstallCatalogue(std::move(content));
    // The pictures and sounds are made in code; the backend asks for them by name.
    InstallGameArt();
    InstallGameSounds();
    // The outside services are the local stand-ins unless the caller installed its own.
    Services::Standins::InstallWhereMissing();
    // Texts first: the access points below and every label refer to them.
    InstallTexts();

    SharedAssets* shared = Platform::Assets::Provide<SharedAssets>();
    CreateSavedValues(*shared);
    CreateAccessPoints(*shared);
    CreateLeaderboardAssets();

    CreateUiLayouts();
    CreatePuzzleAssets();
    CreateReminderAssets();
    CreateRewardAssets();
    CreateFarmAssets();
}

namespace {
namespace NM = Packs::NotificationManager;

// The notification manager and the egg's reminder; either may be missing in a test world.
std::pair<NM::NotificationManager*, NM::CustomNotificationSetting*> EggReminder() {
    const ReminderAssets* reminders = Platform::Assets::Locate<ReminderAssets>();
    if (!reminders) return {nullptr, nullptr};
    return {reminders->notificationManager, reminders->eggReadyNotification};
}

// The farm's links to the parts beside it: the hearts flag opens the leaderboard, and an egg on
// the spot when the game goes away is a reminder when it is ready.
void LinkFarmToServices() {
    FarmHooks& hooks = Hooks();
    hooks.showHeartsLeaderboard = [] { Leaderboard::OpenLeaderboard(); };
    hooks.scheduleEggReminder = [](Platform::DateTime when) {
        auto [manager, egg] = EggReminder();
        if (manager && egg)
            manager->ScheduleNotification(*egg, when, std::nullopt, ReminderAssetNames::kEggNoticeIcon,
                                          ReminderAssetNames::kEggNoticeIcon);
    };
    hooks.cancelEggReminder = [] {
        auto [manager, egg] = EggReminder();
        if (manager && egg) manager->CancelNotification(egg->PushId());
    };
}
}  // namespace

void RegisterScenes(Platform::World& world) {
    LinkFarmToServices();
    // Taps reach the interface before the world.
    Platform::UiSystem::Install();
    world.RegisterScene(0, "Startup", [](Platform::Scene& scene) { BuildStartupScene(scene); });
    world.RegisterScene(1, "Game", [](Platform::Scene& scene) {
        GameScene game = BuildGameScene(scene);
        PuzzleScene puzzle = BuildPuzzleScene(game);
        BuildReminders(game, puzzle);
        DiagnosticsScene diagnostics = BuildDiagnostics(game, puzzle);
        BuildRewardsScene(game, puzzle);
        BuildFarmScene(game, puzzle);
        // The developer's corner hatches whatever egg the farm shows; false when there is none.
        diagnostics.panel->hatchEggNow = [] {
            Pet::PetAreaViewInstance* instance = Farm().areaInstance;
            Pet::IPetAreaView* area = instance ? instance->Instance() : nullptr;
            if (!area || !area->CurrentEggReadyTime()) return false;
            area->HatchNow();
            return true;
        };
    });
}

}  // namespace Content
