/*
 * Finds or lazily creates one helper, held through a weak reference so that a helper destroyed
 * with its scene is replaced on the next call.
 */
#include "shell/execution_helper.h"

#include "platform/world.h"

namespace Shell {

ExecutionHelper* ExecutionHelper::Instance() {
    if (ExecutionHelper* helper = _instance.Get()) return helper;
    // Null while no world exists, so callers must check the result.
    if (!Platform::World::HasCurrent()) return nullptr;
    Platform::World& world = Platform::World::Current();
    Platform::Scene& scene = world.ActiveScene() ? *world.ActiveScene() : world.PersistentScene();
    auto* helper = scene.CreateObject("ExecutionHelper")->AddComponent<ExecutionHelper>();
    _instance = helper;
    return helper;
}

}  // namespace Shell
