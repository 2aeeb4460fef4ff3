/*
 * Puts the message in the label, activates the view, then waits showTime seconds in a coroutine
 * before deactivating it.
 */
#include "shell/toast_message_view.h"

namespace Ui {

void ToastMessageView::Setup(const std::string& message) {
    _message = message;
    if (Platform::Text* label = textView.Get()) label->text = message;
    Active();
    StartCoroutine(IeAutoHide());
}

Platform::Task ToastMessageView::IeAutoHide() {
    co_await Platform::WaitSeconds(showTime);
    Inactive();
}

}  // namespace Ui
