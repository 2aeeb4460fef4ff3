#pragma once
// The tile icons of the game, in deal order, read from content/art/icons.json.
#include <string>
#include <vector>

#include "platform/render.h"

namespace Content {

// The icon pictures listed in the file; an unreadable or malformed file is logged with its name
// and gives an empty list (the caller then keeps the built-in icons).
std::vector<Platform::Texture> LoadIconTable(const std::string& path);

}  // namespace Content
