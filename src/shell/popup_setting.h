#pragma once
// The settings popup.
#include "platform/object.h"
#include "shell/popup.h"

namespace Ui {

// The settings popup: its controls (sound and music switches, close) are wired at design time.
class PopupSetting : public Popup {
    TM_COMPONENT(PopupSetting)
};

}  // namespace Ui
