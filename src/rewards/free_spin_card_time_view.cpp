/*
 * Writes the time left to the next spin on a label and sleeps until the text is due to change.
 * Refresh decides whether the label shows, and NextRefresh reads that to choose the next wake-up,
 * so Refresh has to run first.
 */
#include "rewards/free_spin_card_time_view.h"

#include "platform/clock.h"

namespace Rewards {

using Platform::DateTime;
using Platform::TimeSpan;

void FreeSpinCardTimeView::OnEnable() {
    Refresh();
    StartCoroutine(IeUpdate());
}

void FreeSpinCardTimeView::Refresh() {
    Platform::Text* label = detailsView.Get();
    SpinTimeDataStore* store = spinTimeDataStore.Get();
    if (!label || !store) return;
    const TimeSpan r = store->TimeRemainToNextSpinCard();
    // With onlyWhileWaiting set, a running timer stays hidden as long as a banked spin is ready.
    const bool shown = r > TimeSpan::Zero() && (!onlyWhileWaiting || store->MustWait());
    label->gameObject()->SetActive(shown);
    std::string text = textFormFormat;
    const std::string wait = FormatWait(r);
    for (std::size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + wait.size()))
        text.replace(at, 3, wait);
    label->text = std::move(text);
}

DateTime FreeSpinCardTimeView::NextRefresh() const {
    const SpinTimeDataStore* store = spinTimeDataStore.Get();
    if (!store) return DateTime::MaxValue();
    DateTime next = store->NextChange();
    const Platform::Text* label = detailsView.Get();
    if (label && label->gameObject()->ActiveSelf()) {
        // The label shows whole seconds, cut down: it reads one less on the tick after the
        // remaining time's fraction of a second has run out.
        const TimeSpan r = store->TimeRemainToNextSpinCard();
        if (r > TimeSpan::Zero()) {
            // With 12.4 seconds left this wakes after 0.4 seconds and one tick, when the label
            // turns from 12 to 11.
            const DateTime tick = Platform::Clock::Now().AddTicks(r.Ticks() % TimeSpan::TicksPerSecond + 1);
            if (tick < next) next = tick;
        }
    }
    return next;
}

Platform::Task FreeSpinCardTimeView::IeUpdate() {
    for (;;) {
        const SpinTimeDataStore* store = spinTimeDataStore.Get();
        // Ends the task for good; only another OnEnable starts a new one.
        if (!store) co_return;
        co_await Platform::WaitFor(store->bankChanged, NextRefresh());
        Refresh();
    }
}

}  // namespace Rewards
