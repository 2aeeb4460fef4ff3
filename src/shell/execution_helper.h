#pragma once
// A host for tasks of objects that live outside scenes.
#include "platform/object.h"
#include "platform/ref.h"

namespace Shell {

// A host for tasks of objects that do not live in a scene, made on first use.
class ExecutionHelper : public Platform::Component {
    TM_COMPONENT(ExecutionHelper)
  public:
    static ExecutionHelper* Instance();

  private:
    static inline Platform::Ref<ExecutionHelper> _instance;
};

}  // namespace Shell
