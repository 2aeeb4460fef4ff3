/*
 * Shows the current language choice and steps through a ring of choices. Step only changes the
 * choice; the label is redrawn by Refresh, on enabling and on each language change while enabled.
 */
#include "shell/language_choice_view.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/wiring.h"

namespace Localization {

void LanguageChoiceView::OnEnable() {
    _languageSubscription = OnLanguageChanged().SubscribeScoped(this, [this] { Refresh(); });
    Refresh();
}

void LanguageChoiceView::Refresh() {
    Platform::Text* label = nameView.Get();
    if (!label) return;
    // A missing choice asset reads the same as following the device.
    const LanguageChoice* c = choice.Get();
    const std::optional<SystemLanguage> chosen = c ? c->Chosen() : std::nullopt;
    if (chosen) {
        label->text = LanguageOwnName(*chosen);
    } else {
        const TextLocalizeData* text = followDeviceText.Get();
        label->text = text ? text->Text() : std::string("System");
    }
}

void LanguageChoiceView::Step(int direction) {
    LanguageChoice* c = choice.Get();
    if (!c) {
        Platform::MissingReference(this, "choice");
        return;
    }
    // Position 0 follows the device; 1..8 are the shipped languages in their order.
    const int count = static_cast<int>(kShippedLanguages.size()) + 1;
    // A chosen language outside the shipped list lands at 9, from which forward gives 1 and back
    // gives 8.
    int at = 0;
    if (const std::optional<SystemLanguage> chosen = c->Chosen())
        at = 1 + static_cast<int>(std::find(kShippedLanguages.begin(), kShippedLanguages.end(), *chosen) -
                                  kShippedLanguages.begin());
    // Adding count before the second remainder keeps a backward step from going negative: from 0,
    // -1 becomes 8.
    at = ((at + (direction < 0 ? -1 : 1)) % count + count) % count;
    c->Choose(at == 0 ? std::nullopt
                      : std::optional<SystemLanguage>(kShippedLanguages[static_cast<std::size_t>(at - 1)]));
}

}  // namespace Localization
