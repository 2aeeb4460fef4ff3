/*
 * Switches the view object on and off: hidden at each enable, unless showAtStart is set, which is
 * spent on its first use.
 */
#include "shell/debug_canvas.h"

#include "platform/input.h"

namespace Shell {

void DebugCanvas::OnEnable() {
    if (showAtStart) {
        showAtStart = false;
        Show();
        return;
    }
    Hide();
}

void DebugCanvas::Update() {
    if (Platform::Input::GetKeyDown(toggleKey)) Showing() ? Hide() : Show();
}

void DebugCanvas::Show() {
    if (Platform::GameObject* v = view.Get()) v->SetActive(true);
}

void DebugCanvas::Hide() {
    if (Platform::GameObject* v = view.Get()) v->SetActive(false);
}

bool DebugCanvas::Showing() const {
    // An unset view counts as not showing, and Show and Hide then do nothing.
    const Platform::GameObject* v = view.Get();
    return v && v->ActiveSelf();
}

}  // namespace Shell
