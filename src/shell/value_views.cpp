#include "shell/value_views.h"

#include "platform/log.h"

namespace Ui {

using DataManager::SavedDataIntObject;
using DataManager::SaturatingAdd;
using DataManager::ViewSubscription;

namespace {

template <typename View>
void SubscribeTo(View& view, Platform::Ref<SavedDataIntObject>& subscribed, ViewSubscription& subscription,
                 const Platform::Ref<SavedDataIntObject>& source) {
    if (subscribed) subscribed->OnDataChanged.Unsubscribe(subscription.id);
    subscribed = source;
    subscription.id = 0;
    if (!source) return;
    // Tied to the view, so a view destroyed while shown stops receiving at once.
    subscription.id = source->OnDataChanged.Subscribe(&view, [&view](std::int32_t) { view.Refresh(); });
}

void UnsubscribeFrom(Platform::Ref<SavedDataIntObject>& subscribed, ViewSubscription& subscription) {
    if (subscribed) subscribed->OnDataChanged.Unsubscribe(subscription.id);
    subscribed.Reset();
    subscription.id = 0;
}

}  // namespace

std::int32_t NumberStore::Value() const {
    if (!valueStore) {
        Platform::Log::WarningCtx(this, "{0} cannot be null!", "valueStore");
        return 0;
    }
    return valueStore->Value();
}

void NumberStore::SetValue(std::int32_t value) {
    if (!valueStore) {
        Platform::Log::WarningCtx(this, "{0} cannot be null!", "valueStore");
        return;
    }
    valueStore->SetValue(value);
    Refresh();
}

void NumberStore::OnEnable() {
    SubscribeTo(*this, _subscribed, _subscription, valueStore);
    Refresh();
}

void NumberStore::OnDisable() {
    UnsubscribeFrom(_subscribed, _subscription);
}

void NumberStore::Refresh() {
    const std::int32_t count = Value();
    if (adsIcon) adsIcon->SetActive(count == 0);
    if (textView) textView->text = count <= 0 ? std::string() : std::to_string(count);
}

void SavedIntObjectView::OnEnable() {
    SubscribeTo(*this, _subscribed, _subscription, target);
    Refresh();
}

void SavedIntObjectView::OnDisable() {
    UnsubscribeFrom(_subscribed, _subscription);
}

void SavedIntObjectView::Refresh() {
    if (!target) {
        Platform::Log::WarningCtx(this, "{0} cannot be null!", "target");
        return;
    }
    const std::int32_t shown = SaturatingAdd(target->Value(), delta);
    updateIntCallBack.Invoke(shown);
    updateStringCallBack.Invoke(std::to_string(shown));
}

}  // namespace Ui
