/*
 * Compares each frame's unscaled time with the limit set by minFps and logs an error once enough
 * slow frames come in a row.
 */
#include "shell/debug_manager.h"

#include "platform/log.h"
#include "platform/perf_counters.h"
#include "platform/time.h"

namespace Shell {

float DebugManager::MaxDeltaTime() const {
    return minFps > 0 ? 1.0f / minFps : 0.0f;
}

float DebugManager::CurrentFps() const {
    return Platform::FrameRate(Platform::Time::UnscaledDeltaTime());
}

void DebugManager::Update() {
    const float dt = Platform::Time::UnscaledDeltaTime();
    if (minFps > 0 && dt > MaxDeltaTime()) {
        ++_lowCount;
        Platform::Log::Info("Detected Low Fps:{0};", CurrentFps());
        if (_lowCount >= kSlowFramesInARow) {
            // Starting over makes a lasting slowdown log again after five more slow frames.
            _lowCount = 0;
            TryFixBug();
        }
    } else {
        // One fast frame breaks the row: four slow, one fast and four slow log no error.
        _lowCount = 0;
    }
}

void DebugManager::TryFixBug() {
    Platform::Log::Error("Try Fixing!");
    StartCoroutine(IeTryFixBug());
}

Platform::Task DebugManager::IeTryFixBug() {
    co_await Platform::NextFrame();
}

}  // namespace Shell
