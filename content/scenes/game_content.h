#pragma once
// Assembles the game's scenes and data assets: the one entry point the executables call.
#include <string>

#include "platform/world.h"

namespace Content {

// Where the JSON content lives (levels, texts, tables).
std::string ContentDir();

// Creates the data assets (stores, saved values, services) once per run.
void CreateAssets();

// Registers every scene of the game with the world (0: start-up, 1: game).
void RegisterScenes(Platform::World& world);

}  // namespace Content
