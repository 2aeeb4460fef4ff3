#pragma once
// A design-time reference to any object (a data asset, a component, or a scene object that
// carries a component) read as interface T. Resolved afresh at every read, so a destroyed or
// swapped target is noticed at once.
#include <string>
#include <typeinfo>

#include "platform/log.h"
#include "platform/object.h"
#include "platform/wiring.h"

namespace Platform {

std::string ShortTypeName(const std::type_info& t);
std::string FullTypeName(const std::type_info& t);

class AbstractInterfaceObject {
  public:
    virtual ~AbstractInterfaceObject() = default;
};

template <typename T>
class InterfaceObject : public AbstractInterfaceObject {
  public:
    InterfaceObject() = default;
    InterfaceObject(std::nullptr_t) {}  // NOLINT
    template <typename U>
    InterfaceObject(U* target)  // NOLINT: designers drop any object into the field
        requires std::is_base_of_v<Object, U> : objTarget(target) {}

    Ref<Object> objTarget;

    // The target as T, or null (logged) when it is empty, destroyed or does not fit.
    T* Value() const {
        Object* o = objTarget.Get();
        if (!o) {
            Platform::MissingReference(nullptr, ShortTypeName(typeid(T)));
            return nullptr;
        }
        if (auto* t = dynamic_cast<T*>(o)) return t;
        if (auto* g = dynamic_cast<GameObject*>(o))
            if (auto* t = g->GetComponent<T>()) return t;
        Log::ErrorCtx(o, "Can't cast {0} to {1}", o->TypeName(), FullTypeName(typeid(T)));
        return nullptr;
    }
    // Same resolution without log lines, for optional wiring.
    T* TryValue() const {
        Object* o = objTarget.Get();
        if (!o) return nullptr;
        if (auto* t = dynamic_cast<T*>(o)) return t;
        if (auto* g = dynamic_cast<GameObject*>(o)) return g->GetComponent<T>();
        return nullptr;
    }
    T* operator->() const { return Value(); }
    bool HasTarget() const { return objTarget.Get() != nullptr; }
};

}  // namespace Platform
