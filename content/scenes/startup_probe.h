#pragma once
// --quit-when-playable: the game quits once the first frame in which a level takes taps has
// been drawn, after one line on standard output. A timed tool run (tools/measure-startup.sh)
// measures start-up with it: process start to that line.
#include <string>
#include <vector>

#include "platform/world.h"

namespace Content {

// Takes --quit-when-playable out of args; false (with error) never, it takes no value.
bool TakeStartupProbeOptions(std::vector<std::string>& args, std::string& error);
std::string StartupProbeUsage();
// Adds the watcher to the world's persistent scene when the flag was given.
void InstallStartupProbe(Platform::World& world);

}  // namespace Content
