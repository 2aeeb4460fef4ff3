#include "puzzle/button_help.h"

#include "platform/log.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace GameComponents {

void ButtonHelp::OnClick() {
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
            b->useBuff.Invoke();
            if (DataManager::INumberStore* s = b->numberStore.Value()) s->SetValue(kUsesAfterReward);
        });
}

}  // namespace GameComponents
