/*
 * Declares the view that answers requests for crumbs and the pooled emitter object it hands them
 * to.
 */
#pragma once
// The crumbs of a meal: one pooled emitter per kind of food, reached through ParticleFoodInstance.
#include <string>
#include <unordered_map>

#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "platform/object.h"
#include "platform/particles.h"
#include "shell/pooler.h"

namespace Pet {

class ItemParticleFoodView : public PoolerPack::ObjPooler {
    TM_COMPONENT(ItemParticleFoodView)
  public:
    // May be unset: Setup still activates the object and Emit still moves it, but no crumbs come
    // out.
    Platform::Ref<Platform::ParticleEmitter> ps;
    void Setup(const Platform::Sprite& sprite);
    void Emit(int count, Platform::Vector3 worldPosition);
};

class ParticleFoodView : public Platform::Component, public IParticleFoodView {
    TM_COMPONENT(ParticleFoodView)
  public:
    Platform::Ref<ParticleFoodInstance> instance;
    Platform::Ref<ItemParticleFoodView> template_;

    ItemParticleFoodView* GetParticleSystem(const Platform::Sprite& sprite);
    void Emit(const Platform::Sprite& sprite, int count, Platform::Vector3 worldPosition) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::size_t EmitterCount() const { return _dict.size(); }

  private:
    PoolerPack::Pooler _pooler;
    // Keyed by sprite name. Two sprites with the same name share one emitter, which keeps the
    // first one's picture because Setup runs only when an entry is made.
    std::unordered_map<std::string, Platform::Ref<ItemParticleFoodView>> _dict;
};

}  // namespace Pet
