#pragma once
// A required reference that was left empty when a scene was wired. The line " cannot be null!"
// is what a player's log shows and the game goes on with the feature off; a debug build stops on
// the spot naming the object and the field, and the tests turn it into a failure of the test that
// hit it, so a wiring slip cannot hide behind a feature that merely stays quiet.
#include <functional>
#include <string>
#include <string_view>

#include "platform/log.h"

namespace Platform {

class Object;

// Logs "<field> cannot be null!" at level (with owner as context when there is one), then
// reports the slip to the handler.
void MissingReference(const Object* owner, std::string_view field, LogLevel level = LogLevel::Warning);

// Told of every missing reference: the owner's name (its type's when there is no owner) and the
// field. The default in a debug build prints both and aborts; in a release build it does nothing.
using MissingReferenceHandler = std::function<void(const std::string& owner, std::string_view field)>;
// Installs handler (an empty one restores the default) and returns the one it replaces.
MissingReferenceHandler SetMissingReferenceHandler(MissingReferenceHandler handler);

}  // namespace Platform
