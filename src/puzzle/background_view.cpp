#include "puzzle/background_view.h"

#include <algorithm>

#include "platform/camera.h"
#include "platform/log.h"
#include "puzzle/layout.h"
#include "puzzle/level_tutorial.h"

namespace GameComponents {

void BackgroundView::OnBoardGenerated(ILevelView* board) {
    _levelView = LevelRef(board);
    StartUpdateBgLayout();
}

void BackgroundView::StartUpdateBgLayout() {
    if (!_levelView) {
        Platform::Log::WarningCtx(this, "Level=null Cannot Update Bg");
        return;
    }
    StopCoroutine(_task);
    _task = StartCoroutine(IeUpdateView(_levelView));
}

void BackgroundView::UpdateBg() {
    const int value = levelIndex ? levelIndex->Value() : 0;
    const int i = BackgroundIndex(value, levelEachBg, static_cast<int>(sprites.size()));
    if (i < 0 || !spriteRenderer) return;
    spriteRenderer->sprite = sprites[static_cast<std::size_t>(i)];
}

Platform::Task BackgroundView::IeUpdateView(Platform::Ref<ILevelView> level) {
    UpdateBg();
    co_await Platform::NextFrame();
    ILevelView* lv = level.Get();
    Platform::Camera* cam = lv ? lv->CameraView() : nullptr;
    if (!cam) {
        Platform::Log::ErrorCtx(this, "Camera is Null!");
        co_return;
    }
    // The camera looks along +z and the picture faces along +z: the ray meets the picture's
    // plane only when the picture lies ahead of the camera.
    const Platform::Vector3 from = cam->gameObject()->Position();
    const Platform::Vector3 at = gameObject()->Position();
    const float distance = at.z - from.z;
    if (distance < 0) {
        Platform::Log::ErrorCtx(this, "Camera Transform Not Cast To Background Plane!");
        co_return;
    }
    gameObject()->SetPosition({from.x, from.y, at.z + kDepthBehind});
    Platform::SpriteRenderer* sr = spriteRenderer.Get();
    const Platform::Vector3 size = sr ? sr->GetBounds().Size() : Platform::Vector3{};
    if (size.x > 0 && size.y > 0) {
        // The picture's height fills the view; on a screen wider than the picture it grows to
        // the view's width instead, so no window shows a strip of meadow between empty sides.
        const float viewHeight = 2 * cam->orthographicSize;
        const float k = std::max(viewHeight / size.y, viewHeight * cam->Aspect() / size.x);
        gameObject()->SetLocalScale(gameObject()->LocalScale() * k);
    }
}

}  // namespace GameComponents
