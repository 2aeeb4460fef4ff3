#pragma once
// --quit-when-playable: the game says on standard output when its first frame is on screen and
// quits once the first frame in which a level takes taps has been shown, after a second line.
// tools/measure-startup.sh times start-up with it: process start to each line.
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
