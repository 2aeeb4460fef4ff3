#pragma once
// The game scene's parts that other scene files hook into: the puzzle's builder fills the
// booster buttons' onClick slots and places the level under worldRoot.
// money.h must come before data_manager.h anywhere below: inside namespace DataManager its
// "DataManager::Money" would otherwise find the DataManager component class.
#include "persistence/money.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "shell/popup.h"
#include "shell/value_views.h"

namespace Content {

struct BoosterSlot {
    Platform::Button* button = nullptr;  // onClick: wired by the puzzle scene code
    Ui::NumberStore* count = nullptr;    // the saved uses shown on its badge
};

struct GameScene {
    Platform::Scene* scene = nullptr;
    Platform::GameObject* worldRoot = nullptr;  // the level goes here
    Platform::GameObject* canvas = nullptr;     // the game interface (top bar, boosters)
    Platform::GameObject* topBar = nullptr;     // the entries and the challenge's button go here
    Platform::GameObject* boosterBar = nullptr;
    Platform::GameObject* popupRoot = nullptr;  // the PopupManager's object: popups go under it
    Ui::PopupManager* popupManager = nullptr;
    Platform::Text* levelLabel = nullptr;
    BoosterSlot shuffle, undo, autoPick;
    Platform::Button* settingsButton = nullptr;
};

// Builds the game scene: camera, background, interface, popups, toasts, save on pause, back key.
GameScene BuildGameScene(Platform::Scene& scene);
// Builds the start-up scene: title over the meadow, loading bar, the long-lived sound objects.
void BuildStartupScene(Platform::Scene& scene);

// One file per popup; each puts its popup under the manager's object.
Ui::Popup* BuildPopupSetting(Platform::GameObject* popupRoot);
// Also builds the save-failed popup it opens when quitting cannot save.
Ui::Popup* BuildPopupConfirmQuit(Platform::GameObject* popupRoot);
// The hearts leaderboard: its assets (the game-services client, the configuration, the entrance
// the hearts banner opens it through), then in the game scene its popups and the hearts sync.
void CreateLeaderboardAssets();
void BuildLeaderboard(GameScene& game);
// The toast place and its pooled message template.
void BuildToasts(Platform::GameObject* canvas);

}  // namespace Content
