/*
 * Implements the scene graph: game objects that own their children and components, scenes that own
 * the root objects, cloning, destruction and a per-type registry of data assets. World transforms
 * are cached per object and derived from the parent's cache, so a change of local transform or
 * parent has to invalidate the subtree. Activation runs from parent to child and tells the current
 * World which components became active or inactive. Destruction has two stages: DestroyNow runs
 * the callbacks and marks everything, while the memory goes later with the owning unique_ptr.
 * World::Current() is used only once World::HasCurrent() holds, so the graph also works without a
 * world.
 */
#include "platform/object.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeindex>
#include <unordered_map>

#include "platform/log.h"
#include "platform/perf_counters.h"
#include "platform/world.h"

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace Platform {

// ---------------------------------------------------------------- Object
namespace {
int NextInstanceId() {
    static int next = 0;
    return ++next;
}
}  // namespace

// The token is a separately shared block pointing back at the object. Whoever holds it can still
// look at it after the object is gone.
Object::Object() : _token(std::make_shared<ObjectToken>()), _instanceId(NextInstanceId()) {
    _token->object = this;
    PerfCounters::ObjectMade();
}
// Only the name carries over. A copy needs its own token, since the destructor clears the token's
// pointer and a shared one would make the original look dead when the copy dies.
Object::Object(const Object& other)
    : _token(std::make_shared<ObjectToken>()), _instanceId(NextInstanceId()), _name(other._name) {
    _token->object = this;
    PerfCounters::ObjectMade();
}
Object::~Object() {
    _token->object = nullptr;
    PerfCounters::ObjectFreed();
}

std::string Object::TypeName() const {
    const char* raw = typeid(*this).name();
#if defined(__GNUG__)
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the raw name is returned instead.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                     std::free);
    if (status == 0 && demangled) return demangled.get();
#endif
    return raw;
}

// ---------------------------------------------------------------- clone fix-ups
struct CloneMap {
    // Original to copy, for game objects and components alike; CloneTree fills it and CloneOf
    // reads it.
    std::unordered_map<const Object*, Object*> copies;
};
namespace detail {
struct CloneFixups {
    // Address of a copied reference paired with the function that repoints it; Instantiate runs
    // these once the map is complete.
    std::vector<std::pair<void*, void (*)(void*, const void*)>> refs;
};
namespace {
// Non-null only while Instantiate is copying a tree on this thread.
thread_local CloneFixups* g_fixups = nullptr;
}
CloneFixups* ActiveCloneFixups() {
    return g_fixups;
}
void RegisterFixup(CloneFixups* f, void* ref, void (*fix)(void*, const void*)) {
    f->refs.emplace_back(ref, fix);
}
// The map arrives as void* and must be a CloneMap. Null means the original lies outside the copied
// tree.
Object* CloneOf(const void* map, const Object* original) {
    const auto& m = static_cast<const CloneMap*>(map)->copies;
    auto it = m.find(original);
    return it == m.end() ? nullptr : it->second;
}
}  // namespace detail

// ---------------------------------------------------------------- Component
Component::Component() {
    PerfCounters::ComponentMade();
}
// The owner and the awake state are not copied: CloneTree sets the new owner. _hasUpdate is copied
// because clones do not go through AttachComponent, which would work it out.
Component::Component(const Component& other)
    : Object(other), _enabled(other._enabled), _hasUpdate(other._hasUpdate) {
    PerfCounters::ComponentMade();
}
Component::~Component() {
    ++s_freedCount;
    PerfCounters::ComponentFreed();
}

Vector3 Component::Position() const {
    return _gameObject ? _gameObject->Position() : Vector3{};
}

bool Component::IsActiveAndEnabled() const {
    return !IsDestroyed() && _enabled && _gameObject && _gameObject->ActiveInHierarchy();
}

// The World hears of the change only if the object is active in the hierarchy; otherwise just the
// flag is stored. UpdateActiveInHierarchy reports components without looking at this flag.
void Component::SetEnabled(bool e) {
    if (_enabled == e) return;
    _enabled = e;
    if (!_gameObject || !_gameObject->ActiveInHierarchy() || !World::HasCurrent()) return;
    if (e)
        World::Current().NotifyActivated(this);
    else
        World::Current().NotifyDeactivated(this);
}

// Needs an active game object, but a disabled component may still start a task. Every refusal
// returns an empty handle.
TaskHandle Component::StartCoroutine(Task task) {
    if (!World::HasCurrent()) return {};
    if (!_gameObject || !_gameObject->ActiveInHierarchy()) {
        Log::ErrorCtx(this, "Coroutine couldn't be started because the game object '{0}' is inactive!",
                      _gameObject ? _gameObject->Name() : Name());
        return {};
    }
    return World::Current().StartTask(this, std::move(task));
}
// The handle is emptied even when there is no world to stop the task in.
void Component::StopCoroutine(TaskHandle& handle) {
    if (handle && World::HasCurrent()) World::Current().StopTask(this, handle);
    handle = {};
}
void Component::StopAllCoroutines() {
    if (World::HasCurrent()) World::Current().StopTasksOf(this);
}

// ---------------------------------------------------------------- GameObject
GameObject::GameObject(std::string name) {
    SetName(std::move(name));
}

GameObject::~GameObject() {
    // Children and components go first so their tokens clear before ours.
    _children.clear();
    _components.clear();
}

GameObject* GameObject::CreateChild(std::string name) {
    auto child = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = child.get();
    // Scene and active state are copied straight from the parent; a new child has no components
    // yet, so there is nobody to notify.
    raw->_parent = this;
    raw->_scene = _scene;
    raw->_activeInHierarchy = _activeInHierarchy;
    _children.push_back(std::move(child));
    return raw;
}

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
    // Owner, update flag and name are set before NotifyActivated, so the component is fully
    // attached when the World first hears of it.
    c->_gameObject = this;
    c->_hasUpdate = c->OverridesUpdate();
    c->SetName(Name());
    Component* raw = c.get();
    _components.push_back(std::move(c));
    if (_activeInHierarchy && World::HasCurrent()) World::Current().NotifyActivated(raw);
}

namespace {
float Rad(float deg) {
    return deg * std::numbers::pi_v<float> / 180.0f;
}
}  // namespace

// The cached values are worked out with the same arithmetic, in the same order, as walking the
// parent chain on every query would, so a position reads the same whether it came from the cache
// or not.
void GameObject::ComputeWorld() const {
    WorldTransform w;
    if (_parent) {
        _parent->EnsureWorld();
        const WorldTransform& p = _parent->_world;
        // Rotations add up in degrees and scales multiply per axis. Only the position needs the
        // parent's full transform.
        w.rotation = p.rotation + _localRotation;
        w.scale = {p.scale.x * _localScale.x, p.scale.y * _localScale.y, p.scale.z * _localScale.z};
        w.position = _parent->TransformPoint(_localPosition);
    } else {
        w.rotation = _localRotation;
        w.scale = _localScale;
        w.position = _localPosition;
    }
    // Sine and cosine are kept with the rotation, so converting points costs no trigonometry while
    // the cache is valid.
    const float r = Rad(w.rotation);
    w.cos = std::cos(r);
    w.sin = std::sin(r);
    w.valid = true;
    _world = w;
}

// The children's cached values were derived from this one, so they have to go with it.
void GameObject::InvalidateWorldBelow() {
    _world.valid = false;
    for (auto& c : _children) c->InvalidateWorld();
}

// Scales, then rotates about z, then translates. With scale 2, rotation 90 and position (1, 0),
// the local point (1, 0) scales to (2, 0), turns to (0, 2) and ends at (1, 2).
Vector3 GameObject::TransformPoint(Vector3 p) const {
    EnsureWorld();
    const float c = _world.cos, sn = _world.sin;
    const Vector3 s = _world.scale;
    const Vector3 base = _world.position;
    const float x = p.x * s.x, y = p.y * s.y;
    return {base.x + x * c - y * sn, base.y + x * sn + y * c, base.z + p.z * s.z};
}

// Undoes TransformPoint in reverse order: subtract the position, rotate back, divide by the scale.
// An axis with zero scale cannot be inverted and yields 0 instead of infinity or NaN.
Vector3 GameObject::InverseTransformPoint(Vector3 w) const {
    EnsureWorld();
    const float c = _world.cos, sn = _world.sin;
    const Vector3 s = _world.scale;
    const Vector3 d = w - _world.position;
    const float x = d.x * c + d.y * sn;
    const float y = -d.x * sn + d.y * c;
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {safeDiv(x, s.x), safeDiv(y, s.y), safeDiv(d.z, s.z)};
}

void GameObject::SetPosition(Vector3 world) {
    _localPosition = _parent ? _parent->InverseTransformPoint(world) : world;
    InvalidateWorld();
}
// Stores the angle relative to the parent: 90 world degrees under a parent at 30 become 60 local.
void GameObject::SetRotation(float worldDegrees) {
    _localRotation = _parent ? worldDegrees - _parent->Rotation() : worldDegrees;
    InvalidateWorld();
}

// Moves the owning unique_ptr from the old parent or scene to the new one. With worldPositionStays
// the local values are recomputed to keep the world placement; without it they stay as they are
// and the object moves with its new parent.
void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    // Starts at the new parent itself, so this also rejects parenting an object to itself.
    for (GameObject* p = parent; p; p = p->_parent)
        if (p == this) {
            Log::ErrorCtx(this, "Cannot make {0} a child of its own descendant", Name());
            return;
        }
    // These have to be read before the move, since they are derived from the old parent.
    const Vector3 worldPos = Position();
    const float worldRot = Rotation();
    const Vector3 worldScale = LossyScale();

    std::unique_ptr<GameObject> self;
    if (_parent) {
        auto& siblings = _parent->_children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
        self = std::move(*it);
        siblings.erase(it);
    } else if (_scene) {
        self = _scene->DetachRoot(this);
    }
    // Neither a parent nor a scene gave up ownership, so there is nothing to hand over; nothing
    // has been changed up to here.
    if (!self) return;

    _parent = parent;
    InvalidateWorld();
    if (parent) {
        parent->_children.push_back(std::move(self));
        SetSceneRecursive(parent->_scene);
    } else {
        Scene* target = _scene;
        if (!target && World::HasCurrent()) target = World::Current().ActiveScene();
        if (target) target->AdoptRoot(std::move(self));
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // World scale 2 under a parent of scale 4 gives local scale 0.5. A parent axis of scale 0
        // gives 0.
        const Vector3 ps = parent ? parent->LossyScale() : Vector3{1, 1, 1};
        auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        _localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        InvalidateWorld();
    }
    UpdateActiveInHierarchy(parent ? parent->_activeInHierarchy : true);
}

void GameObject::SetSceneRecursive(Scene* s) {
    _scene = s;
    for (auto& c : _children) c->SetSceneRecursive(s);
}

// Matches the path one segment per level, starting with the direct children. If the first child
// named "A" has no "B", the search for "A/B" goes on with the next "A". Inactive children are
// found too.
GameObject* GameObject::Find(const std::string& path) const {
    const auto slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (auto& c : _children) {
        if (c->Name() != head) continue;
        if (slash == std::string::npos) return c.get();
        if (auto* found = c->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

int GameObject::SiblingIndex() const {
    if (!_parent) return 0;
    for (std::size_t i = 0; i < _parent->_children.size(); ++i)
        if (_parent->_children[i].get() == this) return static_cast<int>(i);
    return 0;
}

// The index counts positions after the object has been taken out: moving a to 2 in [a, b, c]
// leaves [b, c] and then gives [b, c, a]. Out-of-range values are clamped, and roots are left
// alone.
void GameObject::SetSiblingIndex(int index) {
    if (!_parent) return;
    auto& v = _parent->_children;
    const int cur = SiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(v.size()) - 1);
    auto self = std::move(v[cur]);
    v.erase(v.begin() + cur);
    v.insert(v.begin() + index, std::move(self));
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    // A root counts as having an active parent only while it belongs to a scene.
    UpdateActiveInHierarchy(_parent ? _parent->_activeInHierarchy : (_scene != nullptr));
}

// An object is active when its parent is, its own flag is set and it is not destroyed. If the
// result is unchanged the walk stops here, as nothing below depends on anything else that changed.
void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && _activeSelf && !IsDestroyed();
    if (now == _activeInHierarchy) {
        return;
    }
    // Set before the notifications, so IsActiveAndEnabled already gives the new answer inside
    // them.
    _activeInHierarchy = now;
    const bool haveWorld = World::HasCurrent();
    if (now) {
        for (auto& c : _components)
            if (haveWorld) World::Current().NotifyActivated(c.get());
        for (auto& ch : _children) ch->UpdateActiveInHierarchy(true);
    } else {
        // Children first, as a hierarchy winds down from the leaves.
        for (auto& ch : _children) ch->UpdateActiveInHierarchy(false);
        for (auto& c : _components)
            if (haveWorld) World::Current().NotifyDeactivated(c.get());
    }
}

void GameObject::VisitDepthFirst(bool includeInactive,
                                 const std::function<void(const GameObject&)>& fn) const {
    // An inactive object hides its whole subtree, as nothing below it can be active.
    if (!includeInactive && !_activeInHierarchy) return;
    fn(*this);
    // Index loop: a visitor may add children.
    for (std::size_t i = 0; i < _children.size(); ++i) _children[i]->VisitDepthFirst(includeInactive, fn);
}

// Runs the teardown without freeing memory; a second call does nothing.
void GameObject::DestroyNow() {
    if (IsDestroyed()) return;
    const bool haveWorld = World::HasCurrent();
    // Deactivation comes first, so components are told they went inactive before their OnDestroy
    // runs.
    if (_activeInHierarchy) {
        _activeSelf = false;
        UpdateActiveInHierarchy(false);
    }
    for (auto& ch : _children) ch->DestroyNow();
    for (auto& c : _components) {
        // A component may have been destroyed on its own earlier; its OnDestroy must not run
        // twice.
        if (c->IsDestroyed()) continue;
        if (haveWorld) World::Current().StopTasksOf(c.get());
        // A component that never woke gets no OnDestroy.
        if (c->_awoken) {
            if (haveWorld)
                World::Current().Guard(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
            else
                c->OnDestroy();
        }
        c->MarkDestroyed();
    }
    MarkDestroyed();
}

// ---------------------------------------------------------------- Scene
Scene::~Scene() {
    // All roots are torn down before any is freed, so an OnDestroy that reaches into another root
    // still finds its memory there.
    for (auto& r : _roots) r->DestroyNow();
    _roots.clear();
}

GameObject* Scene::CreateObject(std::string name) {
    auto g = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = g.get();
    raw->_scene = this;
    raw->_activeInHierarchy = true;
    _roots.push_back(std::move(g));
    return raw;
}

GameObject* Scene::FindRoot(const std::string& name) const {
    for (auto& r : _roots)
        if (r->Name() == name) return r.get();
    return nullptr;
}

// Hands ownership to the caller, or returns null if the object is not a root of this scene.
std::unique_ptr<GameObject> Scene::DetachRoot(GameObject* g) {
    auto it = std::find_if(_roots.begin(), _roots.end(), [g](auto& r) { return r.get() == g; });
    if (it == _roots.end()) return nullptr;
    auto out = std::move(*it);
    _roots.erase(it);
    return out;
}

// Clears the parent and the world cache that may have been derived from it. The active state is
// not updated here; SetParent and Instantiate do that afterwards.
void Scene::AdoptRoot(std::unique_ptr<GameObject> g) {
    g->_parent = nullptr;
    g->InvalidateWorld();
    g->SetSceneRecursive(this);
    _roots.push_back(std::move(g));
}

// ---------------------------------------------------------------- Instantiate
std::unique_ptr<GameObject> CloneTree(const GameObject& src, CloneMap& map) {
    // The copy starts with no scene, and nothing is notified during the copying: Instantiate
    // places and activates the finished tree.
    auto copy = std::make_unique<GameObject>(src.Name());
    map.copies[&src] = copy.get();
    copy->_activeSelf = src._activeSelf;
    copy->_localPosition = src._localPosition;
    copy->_localRotation = src._localRotation;
    copy->_localScale = src._localScale;
    for (auto& c : src._components) {
        auto cc = c->CloneComponent();
        map.copies[c.get()] = cc.get();
        // Set directly instead of through AttachComponent, which could notify the World before the
        // tree is complete.
        cc->_gameObject = copy.get();
        copy->_components.push_back(std::move(cc));
    }
    for (auto& ch : src._children) {
        auto childCopy = CloneTree(*ch, map);
        childCopy->_parent = copy.get();
        childCopy->InvalidateWorld();
        copy->_children.push_back(std::move(childCopy));
    }
    return copy;
}

GameObject* Instantiate(const GameObject& original, GameObject* parent) {
    CloneMap map;
    detail::CloneFixups fixups;
    std::unique_ptr<GameObject> copy;
    {
        // The previous list is saved and restored, also on an exception, so an Instantiate started
        // during the copying does not disturb the outer one.
        auto* outer = detail::g_fixups;
        detail::g_fixups = &fixups;
        try {
            copy = CloneTree(original, map);
        } catch (...) {
            detail::g_fixups = outer;
            throw;
        }
        detail::g_fixups = outer;
    }
    // Runs only after the whole tree is copied, because a reference may point to an object copied
    // later than the one holding it.
    for (auto& [ref, fix] : fixups.refs) fix(ref, &map);

    GameObject* raw = copy.get();
    // Copying the parentless "Coin" gives "Coin(Clone)"; a copy of a child object keeps its name.
    if (!original.Parent()) raw->SetName(original.Name() + "(Clone)");
    Scene* scene = parent ? parent->GetScene() : original.GetScene();
    if (!scene && World::HasCurrent()) scene = World::Current().ActiveScene();
    if (parent) {
        raw->_parent = parent;
        raw->InvalidateWorld();
        raw->SetSceneRecursive(parent->GetScene());
        parent->_children.push_back(std::move(copy));
    } else if (scene) {
        scene->AdoptRoot(std::move(copy));
    } else {
        Log::Error("Instantiate: no scene to place {0} in", original.Name());
        // The copy is still owned by the local pointer and is freed on return.
        return nullptr;
    }
    LifecycleBatch batch;  // every copied component wakes after the whole copy is wired
    raw->UpdateActiveInHierarchy(parent ? parent->ActiveInHierarchy() : true);
    return raw;
}

// Only queues the object; the caller's pointer is not freed by this function itself.
void Destroy(GameObject* obj) {
    if (obj && World::HasCurrent()) World::Current().QueueDestroy(obj);
}
void Destroy(Component* c) {
    if (c && World::HasCurrent()) World::Current().QueueDestroy(c);
}

// The flag goes on the topmost ancestor, whichever object of the tree is passed.
void DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* root = obj;
    while (root->Parent()) root = root->Parent();
    root->_dontDestroyOnLoad = true;
}

// ---------------------------------------------------------------- Assets
namespace {
// Owns the adopted assets. As a function-local static it is built on first use, so it also works
// during static initialisation.
std::vector<std::unique_ptr<DataAsset>>& AssetList() {
    static std::vector<std::unique_ptr<DataAsset>> list;
    return list;
}
}  // namespace
void Assets::Adopt(std::unique_ptr<DataAsset> a) {
    AssetList().push_back(std::move(a));
}
// One non-owning pointer per exact type; setting a slot again replaces the earlier one.
static std::unordered_map<std::type_index, DataAsset*>& Slots() {
    static std::unordered_map<std::type_index, DataAsset*> slots;
    return slots;
}

DataAsset* Assets::Slot(const std::type_info& type) {
    const auto it = Slots().find(type);
    return it == Slots().end() ? nullptr : it->second;
}

void Assets::SetSlot(const std::type_info& type, DataAsset* asset) {
    Slots()[type] = asset;
}

void Assets::Clear() {
    // The slots go first, so none points at an asset that is already freed while the list empties.
    Slots().clear();
    // Newest first, so assets that refer to older ones go before them.
    auto& l = AssetList();
    while (!l.empty()) l.pop_back();
}
const std::vector<std::unique_ptr<DataAsset>>& Assets::All() {
    return AssetList();
}

}  // namespace Platform
