#pragma once
// Objects kept across scene loads.
#include "platform/object.h"

namespace Shell {

// Keeps its object (with its whole tree) alive across scene loads.
class KeepAliveObjectStore : public Platform::Component {
    TM_COMPONENT(KeepAliveObjectStore)
  public:
    void Awake() override;
};

}  // namespace Shell
