#include "puzzle/button_help.h"

#include "persistence/data_manager.h"
#include "platform/log.h"
#include "platform/ref.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace GameComponents {

void ButtonHelp::RefuseCannotAct() {
    Platform::Log::Info("Booster Cannot Act!");
    cannotUseBuff.Invoke();
}

void ButtonHelp::OnClick() {
    // A use spent on a booster that changes nothing is a use lost: ask the level first, and
    // neither spend a use nor show an advertisement for nothing.
    if (!CanUseBuff()) {
        RefuseCannotAct();
        return;
    }
    _actedFrame = Platform::Time::FrameCount();
    // The level turns its booster buttons off when the booster cannot act (a lost level, a
    // cleared board); a press that reaches us anyway must neither spend a use nor show an
    // advertisement.
    if (const Platform::Selectable* target = gameObject()->GetComponent<Platform::Selectable>();
        target && !target->IsInteractable()) {
        Platform::Log::Info("Booster Not Interactable!");
        return;
    }
    DataManager::INumberStore* store = numberStore.Value();
    if (!store) return;
    if (store->Value() > 0) {
        store->SetValue(store->Value() - 1);
        useBuff.Invoke();
        return;
    }
    AdsManager::IAdsManager* ads = adsManager.Value();
    if (!ads) {
        rewardNotReady.Invoke();
        return;
    }
    Platform::Ref<ButtonHelp> self(this);
    ads->ShowReward(
        nullptr,
        [self] {
            if (ButtonHelp* b = self.Get()) b->rewardNotReady.Invoke();
        },
        nullptr, nullptr,
        [self] {
            ButtonHelp* b = self.Get();
            if (!b) return;
            DataManager::INumberStore* s = b->numberStore.Value();
            // The board may have changed while the advertisement played; a booster that can no
            // longer act keeps the use the advertisement paid for.
            if (!b->CanUseBuff()) {
                b->RefuseCannotAct();
                if (s) s->SetValue(kUsesAfterReward + 1);
                DataManager::DataManager::SaveSoon();
                return;
            }
            b->useBuff.Invoke();
            if (s) s->SetValue(kUsesAfterReward);
            // The uses the advertisement paid for must not go with a crash.
            DataManager::DataManager::SaveSoon();
        });
}

void ButtonHelp::OnPointerClick(const Platform::PointerEventData&) {
    // An interactable button runs OnClick through its own click; a button turned off by the
    // level is silent, so the reason comes from here. One blocked for another reason (a lost
    // level) whose booster could still act stays silent.
    // The same tap's click may just have used the booster and turned the button off with it (an
    // undo that empties the history): that press acted, it is no refusal.
    if (_actedFrame == Platform::Time::FrameCount()) return;
    const Platform::Selectable* target = gameObject()->GetComponent<Platform::Selectable>();
    if (!target || target->interactable || !IsActiveAndEnabled()) return;
    for (const Platform::GameObject* g = gameObject(); g; g = g->Parent())
        if (auto* group = g->GetComponent<Platform::CanvasGroup>(); group && !group->interactable) return;
    if (!CanUseBuff()) RefuseCannotAct();
}

}  // namespace GameComponents
