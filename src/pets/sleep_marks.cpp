/*
 * Spawns pooled marks at a steady interval and animates each one. Enabling the spawner retires
 * leftovers and starts a repeating coroutine; the coroutine takes a mark, hands it a lifetime and
 * activates it, after which the mark ages by itself and calls Inactive when its time is up.
 */
#include "pets/sleep_marks.h"

#include <algorithm>

#include "platform/time.h"

namespace Pet {

using Platform::Vector3;

void ZMarkView::Active() {
    ObjPooler::Active();
    _age = 0;
}

void ZMarkView::Update() {
    const float dt = Platform::Time::DeltaTime();
    _age += dt;
    const Vector3 p = gameObject()->LocalPosition();
    gameObject()->SetLocalPosition({p.x + 0.25f * dt, p.y + 0.55f * dt, p.z});
    // Grows from 0.6 at birth to 1.1 at the end of life; halfway, the scale is 0.85 and the alpha
    // 0.5.
    const float s = 0.6f + 0.5f * (_age / aliveTime);
    gameObject()->SetLocalScale({s, s, 1});
    if (auto* r = gameObject()->GetComponent<Platform::Renderer>())
        r->alpha = std::max(0.0f, 1 - _age / aliveTime);
    if (_age >= aliveTime) Inactive();
}

void ZSleepViews::OnEnable() {
    if (!template_) return;
    template_->gameObject()->SetActive(false);
    for (auto* z : _pooler.GetPooler(template_.Get()).All()) z->Inactive();
    StartCoroutine(IeAnimation());
}

Platform::Task ZSleepViews::IeAnimation() {
    for (;;) {
        co_await Platform::WaitSeconds(deltaTime);
        if (!template_) co_return;
        auto* z = _pooler.GetObj(template_.Get(), gameObject());
        if (!z) co_return;
        z->aliveTime = aliveTime;
        z->Active();
        // A reused mark may still hold the position and scale its last run ended with.
        z->gameObject()->SetLocalPosition({0, 0, 0});
        z->gameObject()->SetLocalScale({1, 1, 1});
    }
}

int ZSleepViews::ActiveMarks() const {
    if (!template_) return 0;
    return static_cast<int>(
        const_cast<PoolerPack::Pooler&>(_pooler).GetPooler(template_.Get()).ListActive().size());
}

}  // namespace Pet
