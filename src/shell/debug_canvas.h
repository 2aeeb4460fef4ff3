#pragma once
// The debug panel's holder, which F12 opens and closes too.
#include "platform/input.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace Shell {

// The panel's holder: the panel starts hidden every time; F12 opens and closes it too.
class DebugCanvas : public Platform::Component {
    TM_COMPONENT(DebugCanvas)
  public:
    Platform::Ref<Platform::GameObject> view;
    Platform::Key toggleKey = Platform::Key::F12;
    // Shown instead of hidden the first time it becomes active.
    bool showAtStart = false;

    void OnEnable() override;
    void Update() override;
    double UpdateDueIn() const override { return kNotDue; }
    void Show();
    void Hide();
    bool Showing() const;
};

}  // namespace Shell
