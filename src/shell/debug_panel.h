#pragma once
// The debug panel's buttons; those that change the player's data ask first and log what they did.
#include <functional>
#include <string>

#include "persistence/money.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "shell/debug_confirm.h"

namespace Localization {
class TextLocalizeData;
}

namespace Shell {

// The buttons of the debug panel.
class DebugPanel : public Platform::Component {
    TM_COMPONENT(DebugPanel)
  public:
    static constexpr double kGoldToAdd = 10000;
    static constexpr double kSecondsInADay = 86400;

    Platform::Ref<DataManager::MoneyStoreObject> gold;
    Platform::Ref<DebugConfirm> confirm;
    Platform::Ref<Platform::GameObject> fpsLabel;
    Platform::Ref<Platform::GameObject> overlay;
    // Where the panel shows the data folder and what it did last.
    Platform::Ref<Platform::Text> infoText;
    Platform::Ref<Platform::Text> levelText;
    // Greyed (hatch) or hidden (the level row) while the matching hook is not set.
    Platform::Ref<Platform::GameObject> hatchButton;
    Platform::Ref<Platform::GameObject> levelRow;

    // The questions, each with {0} for its amount (English ones when not set).
    const Localization::TextLocalizeData* askGold = nullptr;
    const Localization::TextLocalizeData* askSkipDay = nullptr;
    const Localization::TextLocalizeData* askHatch = nullptr;
    const Localization::TextLocalizeData* askLevel = nullptr;
    const Localization::TextLocalizeData* levelFormat = nullptr;
    const Localization::TextLocalizeData* dataFolderFormat = nullptr;

    // Set by the scene that owns the thing: hatch the farm's egg now (false when there was no
    // egg to hatch), and play the level of a zero-based index now.
    std::function<bool()> hatchEggNow;
    std::function<void(int)> jumpToLevel;
    // The level the panel would jump to, one-based as shown.
    int TargetLevel() const { return _targetLevel; }

    void OnEnable() override;
    // Fills the labels and shows only the buttons that have something to call.
    void Refresh();

    // Buttons that change the player's data: each asks first.
    void AskAddGold();
    void AskSkipDay();
    void AskHatchEgg();
    void AskJumpToLevel();
    void StepLevel(int by);
    // Buttons that only show things.
    void ToggleFpsLabel();
    void ToggleOverlay();
    void ShowDataFolder();

  private:
    void Ask(const Localization::TextLocalizeData* text, const char* fallback, const std::string& amount,
             std::function<void()> onYes);
    void Tell(const std::string& what);
    int _targetLevel = 1;
};

}  // namespace Shell
