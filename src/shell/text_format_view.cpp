/*
 * Fills a numbered format with strings, for a label and the caller.
 */
#include "shell/text_format_view.h"

namespace Ui {

std::string TextFormatView::SetString(const std::vector<std::string>& inputs) {
    std::string result = format;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string placeholder = "{" + std::to_string(i) + "}";
        // Searching on behind the inserted text keeps an input holding its own placeholder from
        // looping forever.
        for (std::size_t at = result.find(placeholder); at != std::string::npos;
             at = result.find(placeholder, at + inputs[i].size())) {
            result.replace(at, placeholder.size(), inputs[i]);
        }
    }
    if (Platform::Text* label = textView.Get()) label->text = result;
    return result;
}

}  // namespace Ui
