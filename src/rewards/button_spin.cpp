/*
 * Shows which kind of spin comes next and sends a press down the matching path. Drawing and
 * pressing both ask SpinAccount the same question.
 */
#include "rewards/button_spin.h"

#include "rewards/spin_account.h"

namespace Ui::PopupSpin {

void ButtonSpin::OnEnable() {
    if (spinCountData)
        _subscription = spinCountData->OnDataChanged.SubscribeScoped(this, [this](int) { UpdateView(); });
    UpdateView();
}

void ButtonSpin::UpdateView() {
    const bool free = Rewards::SpinAccount(spinCountData.Get(), nullptr).NextIsFree();
    if (Platform::GameObject* text = textView.Get()) text->SetActive(free);
    if (Platform::GameObject* ads = adsView.Get()) ads->SetActive(!free);
}

void ButtonSpin::OnClick() {
    // Asked again at the press, so the choice never rests on what was last drawn.
    if (!Rewards::SpinAccount(spinCountData.Get(), nullptr).NextIsFree())
        watchRewardAndSpinAction.Invoke();
    else
        spinAction.Invoke();
}

}  // namespace Ui::PopupSpin
