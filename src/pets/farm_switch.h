#pragma once
// The way between the puzzle and the farm: two tabs at the bottom, the back key from the farm,
// and the lock on the farm's tab until the level that opens it.
#include <string>
#include <vector>

#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "shell/popup.h"
#include "shell/text_localize.h"

namespace Pet {

// The way between the puzzle and the farm: two tabs at the bottom, the back key from the farm.
class FarmSwitch : public Platform::Component {
    TM_COMPONENT(FarmSwitch)
  public:
    // Shown only with the puzzle / with the farm.
    std::vector<Platform::Ref<Platform::GameObject>> puzzleOnly;
    std::vector<Platform::Ref<Platform::GameObject>> farmOnly;
    std::vector<Platform::Ref<Platform::Component>> puzzleOnlyComponents;
    Platform::Ref<Platform::Button> playButton;
    Platform::Ref<Platform::Button> farmButton;
    Platform::Ref<Platform::GameObject> farmLock;  // the lock and the level that opens the farm
    Platform::Ref<Platform::Text> farmLockText;
    // "Level {0}" in the player's language after lockMark, read again when the language changes.
    Platform::Ref<Localization::TextLocalizeData> lockText;
    std::string lockMark;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    Platform::Ref<DataManager::SavedDataIntObject> requireLevelIndex;
    Platform::Ref<Ui::PopupEvent> popupEvent;
    Platform::EventSlot<> onFarmLocked;
    Platform::EventSlot<bool> onSwitched;  // true: the farm shows

    void ShowFarm();
    void ShowPuzzle();
    bool FarmShowing() const { return _farm; }
    bool FarmUnlocked() const;
    void Start() override;
    void Update() override;
    // The level and the language it follows change with a frame of their own, the key is input.
    double UpdateDueIn() const override { return kNotDue; }
    // Switches shown by a player since the start.
    int Switches() const { return _switches; }

  private:
    void Apply();
    void MarkTabs();
    void RefreshLock();
    bool _farm = false;
    int _switches = 0;
    int _lastLevel = -1;
    Localization::SystemLanguage _lastLanguage = Localization::SystemLanguage::Unknown;
};

}  // namespace Pet
