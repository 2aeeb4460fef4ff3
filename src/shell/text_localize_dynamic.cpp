/*
 * Subscribes ApplyText to language changes and also runs it at once, since the subscription alone
 * would leave the target unfilled until the next change.
 */
#include "shell/text_localize_dynamic.h"

#include "platform/wiring.h"

namespace Localization {

void TextLocalizeDynamic::OnEnable() {
    _languageSubscription = OnLanguageChanged().SubscribeScoped(this, [this] { ApplyText(); });
    ApplyText();
}

void TextLocalizeDynamic::ApplyText() {
    TextLocalizeData* entry = data.Get();
    if (!entry) {
        Platform::MissingReference(this, "data");
        return;
    }
    action.Invoke(entry->Text());
}

}  // namespace Localization
