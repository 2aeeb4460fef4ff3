#pragma once
// Start-up and lifecycle: the first scene that sets the platform up and moves on, delayed
// start-up actions, objects kept across scene loads, the back key, the quit confirmation, the
// settings popup and a host object for tasks of objects that live outside scenes.
#include <functional>
#include <vector>

#include "persistence/data_manager.h"
#include "persistence/data_storage.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "shell/popup.h"
#include "shell/text_localize.h"
#include "shell/toast.h"
#include "shell/widgets.h"

namespace Shell {

class StartupScene : public Platform::Component {
    TM_COMPONENT(StartupScene)
  public:
    // Build index of the scene that follows; must be set at design time.
    int nextIndex = -1;
    // Minimum seconds the start-up scene shows (it always shows at least three frames).
    float waitTime = 0;
    Platform::EventSlot<> initFunc;
    // The stores the next scene plays on. When another copy of the game holds them the game is
    // not built at all (it would show this run's defaults as if they were the player's): the
    // alreadyOpen popup shows instead, or, with nobody to see it, the message goes to stderr
    // and the run ends with kAlreadyOpenExitCode.
    std::vector<Platform::InterfaceObject<DataManager::IDataStorage>> stores;
    Platform::Ref<Ui::Popup> alreadyOpen;
    Platform::Ref<Localization::TextLocalizeData> alreadyOpenText;
    static constexpr int kAlreadyOpenExitCode = 4;
    // The game program's runs keep one copy per data folder: the copy that holds the stores
    // listens for a later one, which asks it to come to the front and ends quietly; the popup
    // shows only when nobody answers. Off in tests that build scenes in-process.
    static void SetOneCopyPerFolder(bool on) { _oneCopyPerFolder = on; }

    void Awake() override;
    // One-time platform set-up: single touch, 60 fps, no running in the background, initFunc,
    // then the log level (info lines in development builds or with --verbose only).
    void Setup();

  private:
    Platform::Task IeLoadNextScene();
    void RefuseSecondCopy();
    static inline bool _oneCopyPerFolder = false;
};

// Raises initEvent once, after delayTime seconds and then delayFrame frames.
class AutoInit : public Platform::Component {
    TM_COMPONENT(AutoInit)
  public:
    float delayTime = 0;
    int delayFrame = 0;
    Platform::EventSlot<> initEvent;

    void Awake() override;

  private:
    Platform::Task IeUpdate();
};

// Keeps its object (with its whole tree) alive across scene loads.
class KeepAliveObjectStore : public Platform::Component {
    TM_COMPONENT(KeepAliveObjectStore)
  public:
    void Awake() override;
};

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

// A host for tasks of objects that do not live in a scene, made on first use.
class ExecutionHelper : public Platform::Component {
    TM_COMPONENT(ExecutionHelper)
  public:
    static ExecutionHelper* Instance();

  private:
    static inline Platform::Ref<ExecutionHelper> _instance;
};

// Fills a progress bar over a fixed time (the start-up scene's loading bar).
class LoadingBarView : public Platform::Component {
    TM_COMPONENT(LoadingBarView)
  public:
    Platform::Ref<Ui::UIProgressBar> bar;
    float duration = 1;
    void OnEnable() override;
    void Update() override;

  private:
    float _elapsed = 0;
};

}  // namespace Shell

namespace Ui {

// Confirms quitting. Before the app quits it saves as going to the background does: the
// save hook of the DataManager, then every listed store, and its own store too when it is not
// among them (each store once), so nothing changed since the last pause is lost. When a store
// cannot be written it does not quit: it closes and raises onSaveFailed instead.
class PopupConfirmQuit : public Popup {
    TM_COMPONENT(PopupConfirmQuit)
  public:
    Platform::InterfaceObject<DataManager::IDataStorage> dataStorage;
    // The scene's DataManager; found in the loaded scenes when not wired.
    Platform::Ref<DataManager::DataManager> dataManager;
    // Wired to open the save-failed popup.
    Platform::EventSlot<> onSaveFailed;

    void ClickQuit();
    // The save of ClickQuit without the quit: true when every store was written.
    bool SaveBeforeQuit();
};

// Says that the progress could not be saved. Opened by a quit, Retry saves again and quits once
// that works; opened by a save during play, Retry saves again and the game goes on (a save that
// still fails says so again). Quitting anyway is the player's explicit choice; otherwise the
// game goes on.
class PopupSaveFailed : public Popup {
    TM_COMPONENT(PopupSaveFailed)
  public:
    Platform::Ref<PopupConfirmQuit> confirmQuit;
    // The scene's DataManager; found in the loaded scenes when not wired.
    Platform::Ref<DataManager::DataManager> dataManager;

    void OpenAfterQuit();
    void OpenAfterSave();
    bool AfterQuit() const { return _afterQuit; }
    void ClickRetry();
    void ClickQuitAnyway();

  private:
    bool _afterQuit = true;
};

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

// Says that another copy of the game is open on the same saves; the only way on is to quit.
class PopupAlreadyOpen : public Popup {
    TM_COMPONENT(PopupAlreadyOpen)
  public:
    void Init() override { SetBlocking(true); }
    void ClickQuit();
};

// The settings popup: its controls (sound and music switches, close) are wired at design time.
class PopupSetting : public Popup {
    TM_COMPONENT(PopupSetting)
};

}  // namespace Ui
