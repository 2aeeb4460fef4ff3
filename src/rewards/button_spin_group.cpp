/*
 * Switches between the spin controls and the wait, and writes the text of spins ready. Changes in
 * the time store and in the free spin count all lead to the same UpdateView, which reads
 * everything anew.
 */
#include "rewards/button_spin_group.h"

#include "rewards/spin_account.h"

namespace Ui::PopupSpin {

void ButtonSpinGroup::OnEnable() {
    if (Platform::GameObject* v = view.Get()) v->SetActive(true);
    UpdateView();
    if (Rewards::SpinTimeDataStore* store = spinTimeDataStore.Get()) {
        auto update = [this] { UpdateView(); };
        _status = store->OnWaitStatusChanged.SubscribeScoped(this, update);
        _time = store->OnWaitTimeChanged.SubscribeScoped(this, update);
        _count = store->OnAvailableSpinCountChanged.SubscribeScoped(this, update);
    }
    // Subscribed apart from the time store, as using up a free spin changes the split between free
    // and paid spins.
    if (DataManager::SavedDataIntObject* free = spinCountData.Get())
        _free = free->OnDataChanged.SubscribeScoped(this, [this](int) { UpdateView(); });
}

void ButtonSpinGroup::OnDisable() {
    _status.Reset();
    _time.Reset();
    _count.Reset();
    _free.Reset();
}

void ButtonSpinGroup::Show() {
    if (Platform::GameObject* v = view.Get()) v->SetActive(true);
}

void ButtonSpinGroup::Hide() {
    if (Platform::GameObject* v = view.Get()) v->SetActive(false);
}

void ButtonSpinGroup::UpdateView() {
    Rewards::SpinTimeDataStore* store = spinTimeDataStore.Get();
    // Without a store neither the text nor the groups are touched; they keep their last state.
    if (!store) return;
    const Rewards::SpinAccount account(spinCountData.Get(), store);
    availableSpinCountString.Invoke(
        SpinsReadyText(account.FreeReady(), account.WithAdReady(), freeFormat, adFormat));
    const bool wait = store->MustWait();
    if (Platform::GameObject* on = groupActive.Get()) on->SetActive(!wait);
    if (Platform::GameObject* off = groupInactive.Get()) off->SetActive(wait);
}

std::string ButtonSpinGroup::SpinsReadyText(int free, int withAd, const std::string& freeFormat,
                                            const std::string& adFormat) {
    // The search resumes after the inserted number, so replaced text is not scanned again.
    auto fill = [](std::string format, int n) {
        const std::string value = std::to_string(n);
        for (std::size_t at = format.find("{0}"); at != std::string::npos;
             at = format.find("{0}", at + value.size()))
            format.replace(at, 3, value);
        return format;
    };
    std::string text = fill(freeFormat, free);
    // With the default formats, 1 free and 2 with an advertisement give "1 · +2"; with none of the
    // latter, just "1".
    if (withAd > 0 && !adFormat.empty()) text += " · " + fill(adFormat, withAd);
    return text;
}

}  // namespace Ui::PopupSpin
