#pragma once
// The translators' export marker.
#include "platform/object.h"

namespace Localization {

// Marks texts for the translators' export; no behaviour in the game.
class LocalizeTextExport : public Platform::Component {
    TM_COMPONENT(LocalizeTextExport)
};

}  // namespace Localization
