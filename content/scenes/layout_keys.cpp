#include <algorithm>

#include "scenes/ui_builders.h"

namespace Content {

namespace {

// Every builder declares the keys it reads beside itself (`LayoutKeys`), except the settings
// popup, whose keys are still listed here until popup_setting.cpp declares them. A key here that
// its layout lacks fails the start-up check with the file and the field all the same.
std::map<std::string, std::vector<std::string>>& Registry() {
    static std::map<std::string, std::vector<std::string>> keys = {
        {"popup_setting", {"button_font",    "close_button",    "header",        "language_arrow_font",
                           "language_back",  "language_choice", "language_font", "language_forward",
                           "language_label", "language_name",   "music_label",   "music_switch",
                           "panel",          "row_font",        "sound_label",   "sound_switch",
                           "title",          "title_font",      "version_font",  "version_label"}},
    };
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
