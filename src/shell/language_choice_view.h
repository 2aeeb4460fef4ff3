#pragma once
// The settings' language row.
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "shell/text_localize.h"

namespace Localization {

// The settings' language row: shows the choice (the device-following entry's text, or the
// language's own name) and steps through "follow the device" and the shipped languages.
class LanguageChoiceView : public Platform::Component {
    TM_COMPONENT(LanguageChoiceView)
  public:
    Platform::Ref<LanguageChoice> choice;
    Platform::Ref<Platform::Text> nameView;
    // Shown while the choice follows the device ("System").
    Platform::Ref<TextLocalizeData> followDeviceText;

    void OnEnable() override;
    void OnDisable() override { _languageSubscription.Reset(); }
    // One step forward (+1) or back (-1) through the choices, wrapping round at the ends.
    void Step(int direction);
    void Refresh();

  private:
    Platform::Subscription _languageSubscription;
};

}  // namespace Localization
