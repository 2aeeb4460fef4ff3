/*
 * Keeps labels and slots in step with a saved integer. Both views subscribe in OnEnable, draw once
 * straight away and drop the subscription in OnDisable; SubscribeTo holds the shared wiring and
 * turns each change into a Refresh.
 */
#include "shell/value_views.h"

#include "platform/log.h"
#include "platform/wiring.h"

namespace Ui {

using DataManager::SaturatingAdd;
using DataManager::SavedDataIntObject;

namespace {

template <typename View>
Platform::Subscription SubscribeTo(View& view, const Platform::Ref<SavedDataIntObject>& source) {
    // An unset source yields an empty subscription; the Refresh that follows in OnEnable reports
    // it.
    if (!source) return {};
    // Tied to the view, so a view destroyed while shown stops receiving at once.
    return source->OnDataChanged.SubscribeScoped(&view, [&view](std::int32_t) { view.Refresh(); });
}

}  // namespace

std::int32_t NumberStore::Value() const {
    if (!valueStore) {
        Platform::MissingReference(this, "valueStore");
        return 0;
    }
    return valueStore->Value();
}

void NumberStore::SetValue(std::int32_t value) {
    if (!valueStore) {
        Platform::MissingReference(this, "valueStore");
        return;
    }
    valueStore->SetValue(value);
    // While the view is disabled it holds no subscription, so this call is what updates the label.
    Refresh();
}

void NumberStore::OnEnable() {
    _subscription = SubscribeTo(*this, valueStore);
    Refresh();
}

void NumberStore::OnDisable() {
    _subscription.Reset();
}

void NumberStore::Refresh() {
    const std::int32_t count = Value();
    // With -1 the label is blank and the icon hidden; with 0 the label is blank and the icon
    // shown.
    if (adsIcon) adsIcon->SetActive(count == 0);
    if (textView) textView->text = count <= 0 ? std::string() : std::to_string(count);
}

void SavedIntObjectView::OnEnable() {
    _subscription = SubscribeTo(*this, target);
    Refresh();
}

void SavedIntObjectView::OnDisable() {
    _subscription.Reset();
}

void SavedIntObjectView::Refresh() {
    if (!target) {
        Platform::MissingReference(this, "target");
        return;
    }
    const std::int32_t shown = SaturatingAdd(target->Value(), delta);
    updateIntCallBack.Invoke(shown);
    updateStringCallBack.Invoke(std::to_string(shown));
}

}  // namespace Ui
