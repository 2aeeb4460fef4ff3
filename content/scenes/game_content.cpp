#include "scenes/game_content.h"

#include <cstdlib>

namespace Content {

std::string ContentDir() {
    if (const char* dir = std::getenv("TILE_MEADOW_CONTENT"); dir && *dir) return dir;
    return TM_CONTENT_DIR;
}

void CreateAssets() {}

void RegisterScenes(Platform::World& world) {
    world.RegisterScene(0, "Startup", [](Platform::Scene&) {});
    world.RegisterScene(1, "Game", [](Platform::Scene&) {});
}

}  // namespace Content
