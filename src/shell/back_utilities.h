#pragma once
// The back key.
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/popup.h"

namespace Shell {

// The back key asks to confirm quitting; it does nothing else anywhere in the game.
class BackUtilities : public Platform::Component {
    TM_COMPONENT(BackUtilities)
  public:
    Platform::EventSlot<> showPopupConfirmQuit;
    // A popup that answers the back key itself (see Popup::AnswersBackKey) keeps the question
    // from being stacked over it.
    Platform::Ref<Ui::PopupEvent> popupEvent;
    void Update() override;
    // The back key is input, which wakes the loop.
    double UpdateDueIn() const override { return kNotDue; }
};

}  // namespace Shell
