#pragma once
// Start-up and lifecycle: the first scene that sets the platform up and moves on, delayed
// start-up actions, objects kept across scene loads, the back key, the quit confirmation, the
// settings popup and a host object for tasks of objects that live outside scenes.
#include "persistence/data_manager.h"
#include "persistence/data_storage.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "shell/popup.h"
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

    void Awake() override;
    // One-time platform set-up: single touch, 60 fps, no running in the background, initFunc,
    // then the log switch (on in development builds only).
    void Setup();

  private:
    Platform::Task IeLoadNextScene();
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

// Says that quitting could not save the progress. Retry saves again and quits once that works;
// quitting anyway is the player's explicit choice; otherwise the game goes on.
class PopupSaveFailed : public Popup {
    TM_COMPONENT(PopupSaveFailed)
  public:
    Platform::Ref<PopupConfirmQuit> confirmQuit;

    void ClickRetry();
    void ClickQuitAnyway();
};

// The settings popup: its controls (sound and music switches, close) are wired at design time.
class PopupSetting : public Popup {
    TM_COMPONENT(PopupSetting)
};

}  // namespace Ui
