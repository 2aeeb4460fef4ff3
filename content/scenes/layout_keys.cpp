#include <algorithm>

#include "scenes/ui_builders.h"

namespace Content {

namespace {

// Every builder declares the keys it reads beside itself (`LayoutKeys`), before main runs, so the
// start-up check knows them all before any scene is built.
std::map<std::string, std::vector<std::string>>& Registry() {
    static std::map<std::string, std::vector<std::string>> keys;
    return keys;
}

}  // namespace

LayoutKeys::LayoutKeys(const std::string& layout, std::initializer_list<const char*> keys) {
    std::vector<std::string>& declared = Registry()[layout];
    for (const char* key : keys)
        if (std::find(declared.begin(), declared.end(), key) == declared.end()) declared.emplace_back(key);
}

const std::map<std::string, std::vector<std::string>>& DeclaredLayoutKeys() {
    return Registry();
}

}  // namespace Content
