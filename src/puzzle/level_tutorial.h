#pragma once
// The teaching level's guide: once the level is playable it locks every tile, points a hand at a
// group of three matching free tiles and unlocks only those, a few times over, then hands the
// level to the player with the booster bar shown again.
#include "platform/math.h"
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
    // Where the hand's centre sits from the tile's centre, in tile sizes: beside the tile, so
    // the hand points at the icon without hiding it.
    Platform::Vector2 handOffset{0, 0};

    void OnLevelInitialized(ILevelView* levelView) override;
    void TutorialDone();
    // Groups shown so far (the one being shown included).
    int ShownGroups() const { return _shown; }
    // Where the hand goes for a tile.
    Platform::Vector3 HandPositionFor(const ICellView& cell) const;

  private:
    Platform::Task IeShowTutorial();
    void SetAllClickable(bool clickable);
    Platform::Ref<ILevelView> _levelView;
    int _shown = 0;
};

}  // namespace GameComponents
