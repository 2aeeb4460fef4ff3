#pragma once
// A label filled from a format with numbered placeholders.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Ui {

// A label filled from a format with numbered placeholders "{0}", "{1}", ...
class TextFormatView : public Platform::Component {
    TM_COMPONENT(TextFormatView)
  public:
    std::string format = "{0}";
    Platform::Ref<Platform::Text> textView;

    // Replaces "{i}" by inputs[i] for i in order on the growing text, so a placeholder brought in
    // by an earlier input is filled too; placeholders without an input stay.
    std::string SetString(const std::vector<std::string>& inputs);
    std::string SetAString(const std::string& input) { return SetString({input}); }
};

}  // namespace Ui
