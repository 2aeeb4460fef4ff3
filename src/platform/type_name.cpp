/*
 * Turns a std::type_info into a readable name, demangled where the compiler offers it, and cuts
 * the short form from the full one.
 */
#include <cstdlib>
#include <memory>

#include "platform/interface_object.h"

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace Platform {

std::string FullTypeName(const std::type_info& t) {
#if defined(__GNUG__)
    int status = 0;
    // The demangler allocates with malloc, hence std::free.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status),
                                             std::free);
    if (status == 0 && d) return d.get();
#endif
    return t.name();
}

std::string ShortTypeName(const std::type_info& t) {
    std::string full = FullTypeName(t);
    // Drop template arguments, then the namespaces.
    if (auto lt = full.find('<'); lt != std::string::npos) full = full.substr(0, lt);
    // Arguments went first because their "::" would mislead rfind: A::Box<B::C> gives Box.
    if (auto colon = full.rfind("::"); colon != std::string::npos) full = full.substr(colon + 2);
    return full;
}

}  // namespace Platform
