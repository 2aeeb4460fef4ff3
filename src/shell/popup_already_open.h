#pragma once
// The popup shown when another copy of the game holds the saves.
#include "platform/object.h"
#include "shell/popup.h"

namespace Ui {

// Says that another copy of the game is open on the same saves; the only way on is to quit.
class PopupAlreadyOpen : public Popup {
    TM_COMPONENT(PopupAlreadyOpen)
  public:
    void Init() override { SetBlocking(true); }
    void ClickQuit();
};

}  // namespace Ui
