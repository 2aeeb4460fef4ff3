/*
 * Keeps a red dot in step with whether a free spin can be had. Three stores feed one update while
 * the component is enabled, and each change works the answer out afresh rather than adjusting a
 * kept state.
 */
#include "rewards/button_open_spin_popup_view.h"

#include "rewards/spin_account.h"

namespace Rewards {

using Platform::DateTime;
using Platform::TimeSpan;

void ButtonOpenSpinPopupView::OnEnable() {
    auto update = [this] { UpdateView(); };
    if (spinCount) _spinCountChanged = spinCount->OnDataObjectChanged.SubscribeScoped(this, update);
    if (levelIndex) _levelChanged = levelIndex->OnDataObjectChanged.SubscribeScoped(this, update);
    if (spinTimeDataStore)
        _waitChanged = spinTimeDataStore->OnWaitStatusChanged.SubscribeScoped(this, update);
    // Catches changes made while disabled, when no subscription was there to report them.
    UpdateView();
}

void ButtonOpenSpinPopupView::OnDisable() {
    _spinCountChanged.Reset();
    _levelChanged.Reset();
    _waitChanged.Reset();
}

bool ButtonOpenSpinPopupView::SpinOnOffer() const {
    // Without a level store the dot stays off; a level equal to requireLevelIndex is enough.
    if (!levelIndex || levelIndex->Value() < requireLevelIndex) return false;
    // Only a free spin calls the player back: one an advertisement pays for is no gift waiting.
    return SpinAccount(spinCount.Get(), spinTimeDataStore.Get()).FreeSpinWaiting();
}

void ButtonOpenSpinPopupView::UpdateView() {
    if (Platform::GameObject* dot = redDot.Get()) dot->SetActive(SpinOnOffer());
}

}  // namespace Rewards
