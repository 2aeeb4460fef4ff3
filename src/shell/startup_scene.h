#pragma once
// The first scene: it sets the platform up, checks that the saves are free and moves on.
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

}  // namespace Shell
