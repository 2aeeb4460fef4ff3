/*
 * Bursts crumbs for a given sprite: the view looks up the emitter kept under the sprite's name,
 * takes one from the pool on first use, then moves it to the spot and emits there.
 */
#include "pets/food_particles.h"

namespace Pet {

using Platform::Vector3;

void ItemParticleFoodView::Setup(const Platform::Sprite& sprite) {
    if (ps) ps->sprite = sprite;
    Active();
}

void ItemParticleFoodView::Emit(int count, Vector3 worldPosition) {
    gameObject()->SetPosition(worldPosition);
    if (ps) ps->Emit(count, worldPosition);
}

ItemParticleFoodView* ParticleFoodView::GetParticleSystem(const Platform::Sprite& sprite) {
    // An entry whose reference tests false is passed over, so a new emitter is fetched and
    // replaces it under the same name.
    if (auto it = _dict.find(sprite.name); it != _dict.end() && it->second) return it->second.Get();
    if (!template_) return nullptr;
    auto* item = _pooler.GetObj(template_.Get(), template_->gameObject()->Parent());
    if (!item) return nullptr;
    item->Setup(sprite);
    _dict[sprite.name] = item;
    return item;
}

void ParticleFoodView::Emit(const Platform::Sprite& sprite, int count, Vector3 worldPosition) {
    // Without a template or a pooled object the burst is silently skipped.
    if (ItemParticleFoodView* item = GetParticleSystem(sprite)) item->Emit(count, worldPosition);
}

void ParticleFoodView::OnEnable() {
    if (template_) template_->gameObject()->SetActive(false);
    if (instance) instance->SetInstance(this, this);
}
void ParticleFoodView::OnDisable() {
    if (instance) instance->Clear(this);
}
void ParticleFoodView::OnDestroy() {
    if (instance) instance->Clear(this);
}

}  // namespace Pet
