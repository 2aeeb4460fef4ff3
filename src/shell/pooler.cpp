/*
 * Hands out hidden copies of a template again and instantiates a new one only when none is free. A
 * store judges a copy by its pooler status, not by whether its object is active, so views must be
 * shown and hidden through Active and Inactive for reuse to work. Pooler keeps one store per
 * template id, along with the order in which the stores were made.
 */
#include "shell/pooler.h"

#include <algorithm>

namespace PoolerPack {

void ObjPooler::Inactive() {
    if (auto* go = gameObject()) go->SetActive(false);
    // Set after the hide hooks have run, so a hook that asks the pool for a copy cannot be given
    // this one while it is still being hidden.
    _poolerStatus = ObjPoolerStatus::Inactive;
}

void ObjPooler::Active() {
    if (auto* go = gameObject()) go->SetActive(true);
    _poolerStatus = ObjPoolerStatus::Active;
}

void Pooler::PoolerStore::DropDestroyed() {
    std::erase_if(_listObj, [](const Platform::Ref<IObjPooler>& r) { return !r; });
}

IObjPooler* Pooler::PoolerStore::GetObj(const IObjPooler* template_) {
    if (!template_ || !template_->gameObject()) return nullptr;
    // Removing dead references first lets the loop below dereference each entry unchecked.
    DropDestroyed();
    for (auto& ref : _listObj) {
        // A fresh copy is DontKnow and is passed over here until it has been hidden once.
        if (ref->PoolerStatus() == ObjPoolerStatus::Inactive) return ref.Get();
    }
    const Platform::GameObject& original = *template_->gameObject();
    Platform::GameObject* copy = Platform::Instantiate(original);
    if (!copy) return nullptr;
    // The copy appears where the template stands: templates are placed where copies go.
    copy->SetPosition(original.Position());
    copy->SetRotation(original.Rotation());
    auto* pooled = copy->GetComponent<IObjPooler>();
    if (!pooled) {
        Platform::Log::ErrorCtx(&original, "{0} has no pooled view and cannot be pooled", original.Name());
        Platform::Destroy(copy);
        return nullptr;
    }
    pooled->SetPoolerStatus(ObjPoolerStatus::DontKnow);
    _listObj.emplace_back(copy, pooled);
    return pooled;
}

IObjPooler* Pooler::PoolerStore::GetObj(const IObjPooler* template_, Platform::GameObject* parent) {
    IObjPooler* obj = GetObj(template_);
    if (obj) obj->gameObject()->SetParent(parent, true);
    return obj;
}

void Pooler::PoolerStore::InactiveAll() {
    DropDestroyed();
    // A hidden view may show another pooled view from its hide hook; walk a snapshot.
    const auto copies = All();
    for (IObjPooler* obj : copies) {
        // The status is read at each step, as an earlier hide hook may have changed it.
        if (obj->PoolerStatus() != ObjPoolerStatus::Inactive) obj->Inactive();
    }
}

std::vector<IObjPooler*> Pooler::PoolerStore::ListActive() const {
    std::vector<IObjPooler*> out;
    for (const auto& ref : _listObj) {
        if (ref && ref->PoolerStatus() == ObjPoolerStatus::Active) out.push_back(ref.Get());
    }
    return out;
}

std::vector<IObjPooler*> Pooler::PoolerStore::All() const {
    std::vector<IObjPooler*> out;
    out.reserve(_listObj.size());
    for (const auto& ref : _listObj) {
        if (ref) out.push_back(ref.Get());
    }
    return out;
}

void Pooler::InActiveAll() {
    for (const int id : _order) _dict.at(id).InactiveAll();
}

// The id is recorded only when its store is new, which keeps _order free of duplicates and lets
// InActiveAll use at(). References into an unordered_map survive later insertions.
Pooler::PoolerStore& Pooler::GetPooler(int id) {
    auto [it, added] = _dict.try_emplace(id);
    if (added) _order.push_back(id);
    return it->second;
}

}  // namespace PoolerPack
