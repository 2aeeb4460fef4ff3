/*
 * Keeps one process-wide clipboard and one share callback in function-local statics, which the
 * setters replace and the other calls look up at each use.
 */
#include "platform/clipboard.h"

#include <utility>

namespace Platform {

namespace {

class MemoryClipboard final : public IClipboard {
  public:
    bool SetText(const std::string& text) override {
        _text = text;
        return true;
    }
    std::string GetText() override { return _text; }

  private:
    std::string _text;
};

std::shared_ptr<IClipboard>& Current() {
    static std::shared_ptr<IClipboard> clipboard = std::make_shared<MemoryClipboard>();
    return clipboard;
}

}  // namespace

// The reference is borrowed: a later Set drops this owner and may destroy the object behind it.
IClipboard& Clipboard::Get() {
    return *Current();
}

void Clipboard::Set(std::shared_ptr<IClipboard> clipboard) {
    Current() = clipboard ? std::move(clipboard) : std::make_shared<MemoryClipboard>();
}

namespace {
Clipboard::ShareSheet& Sheet() {
    static Clipboard::ShareSheet sheet;
    return sheet;
}
}  // namespace

void Clipboard::SetShareSheet(ShareSheet sheet) {
    Sheet() = std::move(sheet);
}

bool Clipboard::OfferToShareSheet(const std::string& title, const std::string& text, const std::string& url) {
    // The emptiness test comes first because calling an empty std::function throws.
    return Sheet() && Sheet()(title, text, url);
}

}  // namespace Platform
