/*
 * Holds one pending action at a time: Ask stores it and shows the view, Yes and No both clear it
 * and hide the view.
 */
#include "shell/debug_confirm.h"

#include "platform/log.h"
#include "shell/debug_confirm.h"

namespace Shell {

void DebugConfirm::OnEnable() {
    if (!Asking())
        if (Platform::GameObject* v = view.Get()) v->SetActive(false);
}

void DebugConfirm::Ask(const std::string& questionText, std::function<void()> onYes) {
    // A second Ask replaces a waiting action, which then never runs.
    _onYes = std::move(onYes);
    _question = questionText;
    if (Platform::Text* q = question.Get()) q->text = questionText;
    if (Platform::GameObject* v = view.Get()) v->SetActive(true);
}

void DebugConfirm::Yes() {
    // Taken first: an action that asks again must not be run twice.
    auto run = std::move(_onYes);
    _onYes = nullptr;
    if (Platform::GameObject* v = view.Get()) v->SetActive(false);
    // Runs after the view is hidden, so a new question asked by the action stays on screen.
    if (run) run();
}

void DebugConfirm::No() {
    if (_onYes) Platform::Log::Info("Debug: not done: {0}", _question);
    _onYes = nullptr;
    if (Platform::GameObject* v = view.Get()) v->SetActive(false);
}

bool DebugConfirm::Asking() const {
    return static_cast<bool>(_onYes);
}

}  // namespace Shell
