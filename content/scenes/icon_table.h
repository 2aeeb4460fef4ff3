#pragma once
// The tile icons of the game, in deal order, read from content/art/icons.json.
#include <string>
#include <vector>

#include "platform/render.h"

namespace Content {

// The icon pictures listed in the file, with every problem of the file (each naming the file and
// the field) added to `problems`; no icons when there is any.
std::vector<Platform::Texture> ReadIconTable(const std::string& path, std::vector<std::string>& problems);
// The same, logging the problems; the caller then keeps the built-in icons.
std::vector<Platform::Texture> LoadIconTable(const std::string& path);

}  // namespace Content
