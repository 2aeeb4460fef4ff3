/*
 * Waits the seconds, then the frames, in one coroutine; zero or negative delays skip their wait.
 */
#include "shell/auto_init.h"

namespace Shell {

void AutoInit::Awake() {
    StartCoroutine(IeUpdate());
}

Platform::Task AutoInit::IeUpdate() {
    if (delayTime > 0) co_await Platform::WaitSeconds(delayTime);
    for (int i = 0; i < delayFrame; ++i) co_await Platform::NextFrame();
    initEvent.Invoke();
}

}  // namespace Shell
