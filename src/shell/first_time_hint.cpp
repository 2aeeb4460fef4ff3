/*
 * Shows a bubble once and hides it on a countdown or an early dismissal. Update either runs down
 * the visible bubble or waits for the first chance to show it, and UpdateDueIn tells the scheduler
 * which frames that needs.
 */
#include "shell/first_time_hint.h"

#include "platform/math.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace Ui {

void FirstTimeHint::Place() {
    auto* own = gameObject()->GetComponent<Platform::RectTransform>();
    Platform::GameObject* bubble = view.Get();
    auto* rect = bubble ? bubble->GetComponent<Platform::RectTransform>() : nullptr;
    Platform::GameObject* parent = gameObject()->Parent();
    auto* row = parent ? parent->GetComponent<Platform::RectTransform>() : nullptr;
    if (!own || !rect || !row) return;
    rect->anchorMin = own->anchorMin;
    rect->anchorMax = own->anchorMax;
    // A parent taller than wide counts as a column. There, with widths 100 and 200 and a gap of 8,
    // the bubble's anchored position lies 158 units left of the object's.
    const bool column = row->sizeDelta.y > row->sizeDelta.x;
    const Platform::Vector2 size = own->sizeDelta, hint = rect->sizeDelta;
    rect->anchoredPosition =
        own->anchoredPosition + (column ? Platform::Vector2{-(size.x + hint.x) / 2 - gap, 0}
                                        : Platform::Vector2{0, (size.y + hint.y) / 2 + gap});
}

double FirstTimeHint::UpdateDueIn() const {
    const Platform::GameObject* bubble = view.Get();
    if (!bubble) return kNotDue;
    if (bubble->ActiveSelf()) return 0;
    const DataManager::SavedDataBoolObject* flag = seen.Get();
    // The ready callback is not consulted here: an unseen hint stays due so that Update can keep
    // polling it.
    return !flag || flag->Value() ? kNotDue : 0;
}

void FirstTimeHint::Update() {
    Platform::GameObject* bubble = view.Get();
    if (!bubble) return;
    if (bubble->ActiveSelf()) {
        // Placed again on each update, so the bubble follows an object that moves or resizes.
        Place();
        _left -= Platform::Time::DeltaTime();
        if (_left <= 0) Dismiss();
        return;
    }
    // Update runs only while the object is on screen: this is its first appearance.
    DataManager::SavedDataBoolObject* flag = seen.Get();
    if (!flag || flag->Value() || (ready && !ready())) return;
    flag->SetValue(true);
    _left = showSeconds;
    Place();
    bubble->SetActive(true);
}

void FirstTimeHint::Dismiss() {
    if (Platform::GameObject* bubble = view.Get()) bubble->SetActive(false);
}

}  // namespace Ui
