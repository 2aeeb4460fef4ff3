#pragma once
// The sequence of levels: creates the level of the saved index, listens for a cleared board and a
// failed level, opens the end-of-level popups, and moves on, replays or revives. Exactly one level
// object exists at a time, a copy of its template below the generator.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "puzzle/layout.h"
#include "puzzle/level_view.h"
#include "services/banner_size_view.h"
#include "shell/popup.h"

namespace GameComponents {

class LevelGenerator : public Platform::Component {
    TM_COMPONENT(LevelGenerator)
  public:
    // Seconds between the end of a level and its popup.
    static constexpr float kEndPopupDelay = 1.0f;

    // One slot per template of the sequence. A slot left empty is built by templateBuilder when
    // its level is dealt, so start-up builds no board; only the template of the level in play is
    // kept built (and the first introductory one, which carries the tutorial).
    std::vector<Platform::Ref<LevelView>> boardsLevelUp;
    std::vector<Platform::Ref<LevelView>> boardsLoop;
    std::function<LevelView*(bool introductory, std::size_t slot)> templateBuilder;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    Platform::EventSlot<ILevelView*> eventBoardGenerated;
    Platform::Ref<DataManager::MoneyStoreObject> goldInLevel;
    Platform::EventSlot<> eventNextLevel;
    Platform::EventSlot<> eventLevelFailed;
    Platform::EventSlot<> eventLevelCleared;
    Platform::EventSlot<> eventLevelSetupLayout;
    // Raised as a won or lost level's popup opens (its last coins are out by then), so that a
    // save here loses at most the level being played should the process die.
    Platform::EventSlot<> eventLevelEnded;
    Platform::Ref<Ui::PopupEvent> popupEvent;
    Platform::Ref<FreeSpaceCalculation> freeSpaceCalculation;
    Platform::Ref<AdsManager::BannerSizeViewEventObject> bannerSizeViewEventObject;

    void OnEnable() override;
    void OnDisable() override;

    void GenerateBoard(int levelIndexValue);
    void NextLevel();
    // At index 0 the index stays 0 and the first level is played again.
    void PreviousLevel();
    void ReloadLevel();
    void ReviveLevel();
    void SaveCurrentBoardData();
    // boardsLevelUp[i] while i < L, then boardsLoop[(i - L) mod P]; null when there is none or
    // it is not built yet.
    LevelView* GetBoardTemplate(int levelIndexValue) const;
    // The same template, built first when its slot is empty.
    LevelView* BoardTemplateFor(int levelIndexValue);
    // Templates built now (for tests and diagnostics).
    int BuiltTemplateCount() const;

    ILevelView* LevelViewInstance() const { return _levelViewInstance.Get(); }
    int CurrentIndex() const { return levelIndex ? levelIndex->Value() : 0; }

  private:
    Platform::Task IeAutoGenerateCurrentBoard();
    Platform::Task IeOnLevelFailed(Platform::Ref<ILevelView> level);
    Platform::Task IeOnBoardCleared(Platform::Ref<ILevelView> level);
    void OnBannerUpdated();
    void OnLevelFailed();
    void OnBoardCleared();
    void DropLevel();
    ViewportPaddingData Paddings() const;
    void LogPassedLevel() const;

    Platform::Ref<ILevelView> _levelViewInstance;
    Platform::SubscriptionId _clearedSubscription = 0;
    Platform::SubscriptionId _failedSubscription = 0;
    Platform::Subscription _bannerSubscription;
    // The slot built on demand most recently: introductory or loop, and its place in the list.
    struct BuiltSlot {
        bool introductory = false;
        std::size_t slot = 0;
    };
    std::optional<BuiltSlot> _lastBuilt;
};

}  // namespace GameComponents
