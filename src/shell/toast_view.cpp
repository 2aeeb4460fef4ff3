/*
 * Takes a message view from a pool created at the first toast, with the wired view as template and
 * its parent as container, then fills and places it.
 */
#include "shell/toast_view.h"

#include "platform/wiring.h"

namespace Ui {

ToastMessageView* ToastView::ShowToast(const std::string& message) {
    ToastMessageView* templ = toastMessageView.Get();
    if (!templ) {
        Platform::MissingReference(this, "toastMessageView");
        return nullptr;
    }
    if (!_pooler) _pooler.emplace();
    ToastMessageView* view = _pooler->GetObj(templ, templ->gameObject()->Parent());
    if (!view) return nullptr;
    Platform::GameObject* go = view->gameObject();
    go->SetLocalScale({1, 1, 1});
    view->Setup(message);
    // Set on every show, because a reused view keeps whatever position it had before.
    go->SetLocalPosition(templ->gameObject()->LocalPosition());
    return view;
}

std::vector<ToastMessageView*> ToastView::Views() {
    std::vector<ToastMessageView*> out;
    // Before the first toast there is no pool, so the list is empty.
    if (!_pooler || !toastMessageView) return out;
    for (auto* obj : _pooler->GetPooler(toastMessageView.Get()).All())
        if (auto* v = dynamic_cast<ToastMessageView*>(obj)) out.push_back(v);
    return out;
}

}  // namespace Ui
