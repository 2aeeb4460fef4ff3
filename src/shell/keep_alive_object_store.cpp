#include "shell/keep_alive_object_store.h"

#include "platform/world.h"

namespace Shell {

void KeepAliveObjectStore::Awake() {
    // Only whole scene roots can live on; an object deeper down keeps its root alive.
    Platform::GameObject* root = gameObject();
    while (root->Parent()) root = root->Parent();
    Platform::DontDestroyOnLoad(root);
}

}  // namespace Shell
