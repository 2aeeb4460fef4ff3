#include "shell/toast.h"

#include "platform/log.h"
#include "platform/wiring.h"

namespace Ui {

void ToastEvent::InvokeEventShowToast(const std::string& message) {
    if (EventShowToast.HasSubscribers()) EventShowToast.Invoke(message);
}

void ToastEvent::InvokeEventShowToastRewardNotReady() {
    if (!EventShowToast.HasSubscribers()) return;
    Localization::TextLocalizeData* text = rewardNotReady.Get();
    if (!text) {
        Platform::MissingReference(nullptr, "rewardNotReady");
        return;
    }
    EventShowToast.Invoke(text->Text());
}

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
    go->SetLocalPosition(templ->gameObject()->LocalPosition());
    return view;
}

std::vector<ToastMessageView*> ToastView::Views() {
    std::vector<ToastMessageView*> out;
    if (!_pooler || !toastMessageView) return out;
    for (auto* obj : _pooler->GetPooler(toastMessageView.Get()).All())
        if (auto* v = dynamic_cast<ToastMessageView*>(obj)) out.push_back(v);
    return out;
}

void ToastController::OnEnable() {
    _subscription.Reset();
    ToastEvent* access = toastEvent.Get();
    if (!access) {
        Platform::MissingReference(this, "toastEvent");
        return;
    }
    _subscription = access->EventShowToast.SubscribeScoped(this, [this](std::string message) {
        if (ToastView* view = toastView.Get()) view->ShowToast(message);
    });
}

void ToastController::OnDisable() {
    _subscription.Reset();
}

void SaveRefusalNotice::Start() {
    const DataManager::SaveRefusal refusal = DataManager::CheckStores(stores);
    if (refusal == DataManager::SaveRefusal::None) return;
    const bool inUse = refusal == DataManager::SaveRefusal::InUse;
    Platform::Log::Warning(
        inUse ? "The game is already open; this copy does not save its progress"
              : "Saved progress could not be read; this copy leaves it as it is and does not save");
    Localization::TextLocalizeData* text = (inUse ? alreadyOpen : cannotRead).Get();
    ToastEvent* toasts = toastEvent.Get();
    if (!text || !toasts) {
        Platform::MissingReference(this, !text ? "text" : "toastEvent");
        return;
    }
    toasts->InvokeEventShowToast(text->Text());
}

}  // namespace Ui
