#pragma once
// The base of every object a designer can point at (scene objects, components, data
// assets) and the weak references that notice when their target is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace Platform {

class Object;
class World;
class GameObject;

// Shared by an object and every reference to it; cleared when the object is destroyed.
struct ObjectToken {
    Object* object = nullptr;
};

class Object {
  public:
    Object();
    Object(const Object& other);  // a copy is a new object with a new identity
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const { return _instanceId; }
    const std::string& Name() const { return _name; }
    void SetName(std::string n) { _name = std::move(n); }

    // The full type name, used by log lines that name a type.
    std::string TypeName() const;

    const std::shared_ptr<ObjectToken>& Token() const { return _token; }
    // True once Destroy has taken effect (or the object was deleted).
    bool IsDestroyed() const { return _token->object == nullptr; }

  protected:
    friend class World;
    friend class GameObject;
    // Called when the object is destroyed: references read as empty from here on.
    void MarkDestroyed() { _token->object = nullptr; }

  private:
    std::shared_ptr<ObjectToken> _token;
    int _instanceId;
    std::string _name;
};

// Untyped weak reference: tells whether an object is still alive.
class WeakRef {
  public:
    WeakRef() = default;
    explicit WeakRef(const Object* o) : _token(o ? o->Token() : nullptr) {}
    bool Alive() const { return _token && _token->object; }
    Object* Get() const { return _token ? _token->object : nullptr; }

  private:
    std::shared_ptr<ObjectToken> _token;
};

namespace detail {
// While a template is being copied, references copied along with it register here so that
// the copy can point them at the copied objects once the whole copy exists.
struct CloneFixups;
CloneFixups* ActiveCloneFixups();
void RegisterFixup(CloneFixups* f, void* ref, void (*fix)(void* ref, const void* map));
}  // namespace detail

// A typed weak reference to an object, or to an interface an object implements. Reads as
// empty once the target is destroyed. Copied along with a template, a reference to an
// object inside that template is redirected to the copy of that object.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: allows `= nullptr`
    template <typename U>
    Ref(U* obj)  // NOLINT: implicit from a pointer, as a designer drags an object into a field
        requires std::is_convertible_v<U*, T*> && std::is_base_of_v<Object, U>
        : _token(obj ? obj->Token() : nullptr), _ptr(obj) {}
    // From an object and the interface it was found to implement.
    Ref(const Object* obj, T* as) : _token(obj && as ? obj->Token() : nullptr), _ptr(as) {}
    template <typename U>
    Ref(const Ref<U>& o)  // NOLINT: widening, as with pointers
        requires std::is_convertible_v<U*, T*> : _token(o.TokenPtr()),
                                                 _ptr(o.RawPtr()) {}

    Ref(const Ref& o) : _token(o._token), _ptr(o._ptr) { RegisterIfCloning(); }
    Ref& operator=(const Ref& o) {
        _token = o._token;
        _ptr = o._ptr;
        return *this;
    }

    T* Get() const { return (_token && _token->object) ? _ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    // The object behind the reference (for an interface reference, the implementing object).
    Object* Target() const { return _token ? _token->object : nullptr; }

    const std::shared_ptr<ObjectToken>& TokenPtr() const { return _token; }
    T* RawPtr() const { return _ptr; }
    void Reset() {
        _token.reset();
        _ptr = nullptr;
    }

  private:
    void RegisterIfCloning() {
        if (!_token) return;
        if (auto* f = detail::ActiveCloneFixups()) detail::RegisterFixup(f, this, &Fix);
    }
    // map: const CloneMap* — old object -> new object; defined in object.cpp.
    static void Fix(void* self, const void* map);

    std::shared_ptr<ObjectToken> _token;
    T* _ptr = nullptr;
};

namespace detail {
// Looks up the copy of an object made by the current Instantiate; null if none.
Object* CloneOf(const void* map, const Object* original);
}  // namespace detail

template <typename T>
void Ref<T>::Fix(void* self, const void* map) {
    auto* r = static_cast<Ref<T>*>(self);
    Object* original = r->Target();
    if (!original) return;
    Object* copy = detail::CloneOf(map, original);
    if (!copy) return;
    if constexpr (std::is_base_of_v<Object, T>) {
        *r = Ref<T>(static_cast<T*>(copy));
    } else {
        *r = Ref<T>(copy, dynamic_cast<T*>(copy));
    }
}

}  // namespace Platform
