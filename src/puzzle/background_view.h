#pragma once
// The background picture behind the level: one per run of levelEachBg levels, moved behind the
// level and scaled so that it covers the level camera's whole view (its height fills the view,
// or its width on screens wider than the picture). Wired to every layout of the level, so it
// follows the camera wherever a layout moves it.
#include <vector>

#include "persistence/saved_data_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/task.h"
#include "puzzle/level_view.h"

namespace GameComponents {

class BackgroundView : public Platform::Component {
    TM_COMPONENT(BackgroundView)
  public:
    // How far behind the level plane the picture sits, along the camera's view.
    static constexpr float kDepthBehind = 3;

    Platform::Ref<Platform::SpriteRenderer> spriteRenderer;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    int levelEachBg = 3;
    std::vector<Platform::Sprite> sprites;

    void OnBoardGenerated(ILevelView* board);
    void StartUpdateBgLayout();
    void UpdateBg();

  private:
    Platform::Task IeUpdateView(Platform::Ref<ILevelView> level);
    Platform::Ref<ILevelView> _levelView;
    Platform::TaskHandle _task;
};

}  // namespace GameComponents
