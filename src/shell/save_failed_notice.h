#pragma once
// Tells the player about a failed save: a toast at once, the save-failed popup at the next pause.
#include <functional>
#include <string>

#include "persistence/data_manager.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/popup.h"
#include "shell/popup_save_failed.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

namespace Ui {

// A save that fails tells the player at once with a toast, and asks with the save-failed popup
// at the next pause: not while busy says the player is in the middle of something (a level in
// play), so a move is never cut short. After the player answered, later failures of the same
// streak only toast; a save that works ends the streak. A run with no player (headless) only
// logs. The stores keep their changes, so the next save point tries again.
class SaveFailedNotice : public Platform::Component {
    TM_COMPONENT(SaveFailedNotice)
  public:
    Platform::Ref<DataManager::DataManager> dataManager;
    Platform::Ref<ToastEvent> toastEvent;
    Platform::Ref<Localization::TextLocalizeData> failedText;
    // The popup, or where to find it when the pause comes.
    Platform::Ref<PopupSaveFailed> popup;
    Platform::Ref<PopupEvent> popupEvent;
    std::function<bool()> busy;
    // The player is away from the level (on the farm): a pause even while busy.
    std::function<bool()> away;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // A failure to tell waits for the screen to be free, which only frames can see.
    double UpdateDueIn() const override { return _ask ? 0 : kNotDue; }
    // A failure waits for the next pause to open the popup.
    bool Asking() const { return _ask; }

  private:
    void OnSaveFailed(const std::string&);
    Platform::Subscription _subscription;
    bool _ask = false;
    bool _asked = false;
};

}  // namespace Ui
