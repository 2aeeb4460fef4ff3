#pragma once
// Hands a translated text to whatever is wired, again whenever the language changes.
#include <string>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/text_localize.h"

namespace Localization {

// Hands an entry's text to whatever is wired, every time it becomes active and whenever the
// language changes while it is.
class TextLocalizeDynamic : public Platform::Component {
    TM_COMPONENT(TextLocalizeDynamic)
  public:
    Platform::EventSlot<std::string> action;
    Platform::Ref<TextLocalizeData> data;

    void OnEnable() override;
    void OnDisable() override { _languageSubscription.Reset(); }
    void ApplyText();

  private:
    Platform::Subscription _languageSubscription;
};

}  // namespace Localization
