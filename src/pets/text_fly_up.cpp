/*
 * Shows a short text at a world position, lets it rise and fade, then retires it; Generate takes a
 * view from the pool and Setup restarts its text, alpha, position and age.
 */
#include "pets/text_fly_up.h"

#include <algorithm>

#include "platform/time.h"

namespace Pet {

using Platform::Vector3;

void TextFlyUpView::Setup(const std::string& s, Vector3 worldPosition) {
    if (textView) {
        textView->text = s;
        textView->alpha = 1;
    }
    gameObject()->SetPosition(worldPosition);
    _age = 0;
    Active();
}

void TextFlyUpView::Update() {
    const float dt = Platform::Time::DeltaTime();
    _age += dt;
    const Vector3 p = gameObject()->Position();
    gameObject()->SetPosition({p.x, p.y + riseSpeed * dt, p.z});
    // With fadeAfter at 1, age 1.6 gives alpha 0.5 and age 2.2 gives 0.
    if (textView)
        textView->alpha = _age < fadeAfter ? 1.0f : std::max(0.0f, 1.0f - (_age - fadeAfter) / 1.2f);
    if (_age >= kLife) Inactive();
}

void TextFlyUpGenerator::Generate(const std::string& s, Vector3 worldPosition) {
    if (!template_) return;
    auto* view = _pooler.GetObj(template_.Get(), gameObject());
    if (!view) return;
    view->gameObject()->SetLocalScale({1, 1, 1});
    view->Setup(s, worldPosition);
}

}  // namespace Pet
