#pragma once
// Pools of reusable copies for views that appear in varying numbers (list rows, flying coins
// and texts, clearing effects, toasts). Copies are hidden and handed out again, never destroyed
// by the pool.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/log.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/wiring.h"

namespace PoolerPack {

enum class ObjPoolerStatus : std::int32_t {
    DontKnow = 0,  // a fresh copy, neither shown nor hidden yet
    Active = 1,
    Inactive = 2,
};

class IObjPooler {
  public:
    virtual ~IObjPooler() = default;
    virtual void Inactive() = 0;
    virtual Platform::GameObject* gameObject() const = 0;
    virtual ObjPoolerStatus PoolerStatus() const = 0;
    virtual void SetPoolerStatus(ObjPoolerStatus status) = 0;
};

// Base of every pooled view.
class ObjPooler : public Platform::Component, public IObjPooler {
    TM_COMPONENT(ObjPooler)
  public:
    Platform::GameObject* gameObject() const override { return Platform::Component::gameObject(); }
    ObjPoolerStatus PoolerStatus() const override { return _poolerStatus; }
    void SetPoolerStatus(ObjPoolerStatus status) override { _poolerStatus = status; }
    void Inactive() override;
    virtual void Active();

  private:
    ObjPoolerStatus _poolerStatus = ObjPoolerStatus::DontKnow;
};

class Pooler {
  public:
    // Every copy made for one template, in creation order.
    class PoolerStore {
      public:
        // The first hidden copy, else a new copy of the template. The copy's status is left as
        // it is, so the caller must show it before asking again or it gets the same copy back.
        IObjPooler* GetObj(const IObjPooler* template_);
        // As above, then moved under `parent` keeping its world position.
        IObjPooler* GetObj(const IObjPooler* template_, Platform::GameObject* parent);
        // Hides every copy that is not hidden yet, fresh ones included.
        void InactiveAll();
        // The copies currently shown, in creation order (computed when called).
        std::vector<IObjPooler*> ListActive() const;
        // Every live copy, in creation order.
        std::vector<IObjPooler*> All() const;

      private:
        void DropDestroyed();
        // Weak: a copy that went away with its scene is dropped instead of being handed out.
        std::vector<Platform::Ref<IObjPooler>> _listObj;
    };

    Pooler() = default;
    // A copy of an owner starts with a registry of its own: the copies belong to the registry
    // that made them and must not be handed out by two owners.
    Pooler(const Pooler&) : Pooler() {}
    Pooler& operator=(const Pooler&) {
        _dict.clear();
        _order.clear();
        return *this;
    }
    virtual ~Pooler() = default;

    // A free copy of `template_` placed under `parent`, or null for no template.
    template <typename T>
    T* GetObj(const T* template_, Platform::GameObject* parent) {
        if (!template_ || !template_->gameObject()) return nullptr;
        IObjPooler* obj = GetPooler(template_->gameObject()->GetInstanceID()).GetObj(template_, parent);
        if (!obj) return nullptr;
        T* typed = dynamic_cast<T*>(obj);
        if (!typed) {
            Platform::Log::ErrorCtx(template_->gameObject(), "Pooled copy of {0} is not a {1}",
                                    template_->gameObject()->Name(), template_->TypeName());
        }
        return typed;
    }
    virtual void InActiveAll();
    // The store of a template, made on first use. Without a template (logged) the answer is an
    // empty store of no template that hands out nothing.
    template <typename T>
    PoolerStore& GetPooler(const T* template_) {
        if (!template_ || !template_->gameObject()) {
            Platform::MissingReference(nullptr, "template");
            _detached = PoolerStore();
            return _detached;
        }
        return GetPooler(template_->gameObject()->GetInstanceID());
    }
    std::size_t StoreCount() const { return _dict.size(); }

  private:
    PoolerStore& GetPooler(int id);
    // Keyed by the template's scene object, so two templates of one class pool apart.
    std::unordered_map<int, PoolerStore> _dict;
    // Template ids in the order their stores were made, so InActiveAll hides in a fixed order.
    std::vector<int> _order;
    PoolerStore _detached;
};

}  // namespace PoolerPack
