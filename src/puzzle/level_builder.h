#pragma once
// Turns a design-time level template into the object tree of a level: the level root with its
// controller, the board with one object per layer and the tiles below them, and the tray. The
// tree is built inactive, as a template, and played through copies of it.
#include <string>
#include <vector>

#include "persistence/money.h"
#include "platform/camera.h"
#include "platform/object.h"
#include "platform/render.h"
#include "puzzle/cell_view.h"
#include "puzzle/level_template.h"
#include "puzzle/level_view.h"
#include "shell/dollar_fly_up.h"

namespace Puzzle {

struct LevelBuildSettings {
    // Design-time references every level shares.
    Platform::Object* iconResource = nullptr;  // an IIconResources
    DataManager::MoneyStoreObject* goldStore = nullptr;
    DataManager::MoneyStoreObject* goldInLevelStore = nullptr;
    Shell::DollarFlyUpController* dollarFlyUpController = nullptr;
    SoundManager::PopSoundPlayerEvent* popSoundPlayerEvent = nullptr;
    Platform::Camera* camera = nullptr;

    // Each layer fades in over this long, the farthest first, the next one this much later.
    float layerFadeDuration = 0.3f;
    float layerFadeStagger = 0.12f;
    float destroyEffectAliveTime = 0.45f;
    // Layout.
    float stackSpaceWithBoard = 1.2f;
    float minCameraOrthoSize = 6;
    float percentCamPosY = 0.5f;
};

// Names of the objects in a level tree.
inline constexpr const char* kBoardName = "Board";
inline constexpr const char* kStackName = "Stack";
std::string DeepObjectName(int deep);
std::string CellObjectName(int index);

// The twenty icon pictures of the shipped icon table.
std::vector<Platform::Texture> DefaultIconTextures();

// Builds the template of a level, inactive, as a root of the scene.
GameComponents::LevelView* BuildLevelTemplate(const LevelTemplate& level, const LevelBuildSettings& settings,
                                              Platform::Scene& scene);

// A copy of a level template below parent (a root when null), made active.
GameComponents::LevelView* InstantiateLevel(const GameComponents::LevelView& levelTemplate,
                                            Platform::GameObject* parent = nullptr);

// The coin spawner on an interface canvas of its own, flying coins to a gold counter at the top
// left, registered with the controller. Returns the spawner.
Shell::DollarFlyUpGenerator* BuildCoinSpawner(Platform::Scene& scene,
                                              Shell::DollarFlyUpController* controller,
                                              Platform::Camera* uiCamera);

}  // namespace Puzzle
