#pragma once
// Start-up actions that wait a while (seconds, then frames) before they run.
#include "platform/event.h"
#include "platform/object.h"
#include "platform/task.h"

namespace Shell {

// Raises initEvent once, after delayTime seconds and then delayFrame frames.
class AutoInit : public Platform::Component {
    TM_COMPONENT(AutoInit)
  public:
    float delayTime = 0;
    int delayFrame = 0;
    Platform::EventSlot<> initEvent;

    void Awake() override;

  private:
    Platform::Task IeUpdate();
};

}  // namespace Shell
