#pragma once
// The slow-frame detector.
#include "platform/object.h"
#include "platform/task.h"

namespace Shell {

// Counts slow frames in a row; five of them log "Try Fixing!" (there is no repair to try: the
// line is for whoever reads the log).
class DebugManager : public Platform::Component {
    TM_COMPONENT(DebugManager)
  public:
    static constexpr int kSlowFramesInARow = 5;
    float minFps = 30;
    // 1 / minFps; no frame counts as slow while minFps is 0 or less.
    float MaxDeltaTime() const;
    // 1 / the last frame time (0 for a frame of no time).
    float CurrentFps() const;
    int LowCount() const { return _lowCount; }

    void Update() override;
    // A rest is not a slow frame: it needs no frames of its own.
    double UpdateDueIn() const override { return kNotDue; }
    void TryFixBug();

  private:
    Platform::Task IeTryFixBug();
    int _lowCount = 0;
};

}  // namespace Shell
