/*
 * Implements the platform clipboard by passing text straight to and from SDL, keeping no copy of
 * its own.
 */
#include "platform/sdl/sdl_clipboard.h"

#include <SDL.h>

#include "platform/log.h"

namespace Platform {

namespace {

class SdlClipboard final : public IClipboard {
  public:
    bool SetText(const std::string& text) override {
        if (SDL_SetClipboardText(text.c_str()) == 0) return true;
        Log::Warning("Clipboard refused the text: {0}", SDL_GetError());
        return false;
    }
    std::string GetText() override {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        // SDL allocated this string, so SDL_free must release it, after the copy is taken; null is
        // accepted.
        SDL_free(text);
        return out;
    }
};

}  // namespace

std::shared_ptr<IClipboard> MakeSdlClipboard() {
    return std::make_shared<SdlClipboard>();
}

}  // namespace Platform
