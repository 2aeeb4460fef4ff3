#pragma once
// The teaching level's guide: once the level is playable it locks every tile, points a hand at a
// group of three matching free tiles and unlocks only those, a few times over, then hands the
// level to the player with the booster bar shown again.
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "puzzle/level_view.h"

namespace GameComponents {

// A weak reference to a level seen through its interface.
Platform::Ref<ILevelView> LevelRef(ILevelView* level);

class LevelTutorialView : public Platform::Component, public ILevelEventListener {
    TM_COMPONENT(LevelTutorialView)
  public:
    Platform::Ref<Platform::GameObject> handView;
    Platform::Ref<Platform::GameObject> helpBar;
    int showTutCount = 3;

    void OnLevelInitialized(ILevelView* levelView) override;
    void TutorialDone();
    // Groups shown so far (the one being shown included).
    int ShownGroups() const { return _shown; }

  private:
    Platform::Task IeShowTutorial();
    void SetAllClickable(bool clickable);
    Platform::Ref<ILevelView> _levelView;
    int _shown = 0;
};

}  // namespace GameComponents
