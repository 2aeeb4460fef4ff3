#pragma once
// The yes/no question inside the debug panel.
#include <functional>
#include <string>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Shell {

// A question with yes and no inside the debug panel: a button that changes the player's data
// runs only after yes.
class DebugConfirm : public Platform::Component {
    TM_COMPONENT(DebugConfirm)
  public:
    Platform::Ref<Platform::GameObject> view;
    Platform::Ref<Platform::Text> question;

    void OnEnable() override;
    // Shows the question; onYes runs once if the answer is yes.
    void Ask(const std::string& questionText, std::function<void()> onYes);
    void Yes();
    void No();
    bool Asking() const;

  private:
    std::function<void()> _onYes;
    std::string _question;
};

}  // namespace Shell
