/*
 * Reports a required reference found empty: the log line goes out first, then the one handler
 * shared by the whole program is told, or the built-in one when none is installed.
 */
#include "platform/wiring.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/object.h"

namespace Platform {

namespace {

void DefaultHandler([[maybe_unused]] const std::string& owner, [[maybe_unused]] std::string_view field) {
#ifndef NDEBUG
    // A string_view need not end in a zero byte, so its length goes along as the precision.
    std::fprintf(stderr, "wiring: %s.%.*s cannot be null!\n", owner.c_str(), static_cast<int>(field.size()),
                 field.data());
    std::abort();
#endif
}

// Built on first use, so installing a handler during static initialization works too.
MissingReferenceHandler& Handler() {
    static MissingReferenceHandler handler;
    return handler;
}

}  // namespace

void MissingReference(const Object* owner, std::string_view field, LogLevel level) {
    Log::Write(level, owner, std::string(field) + " cannot be null!");
    const std::string name =
        owner ? owner->TypeName() + " \"" + owner->Name() + "\"" : std::string("(no owner)");
    if (Handler())
        Handler()(name, field);
    else
        DefaultHandler(name, field);
}

MissingReferenceHandler SetMissingReferenceHandler(MissingReferenceHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

}  // namespace Platform
