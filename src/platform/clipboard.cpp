/*
 * Holds one process-wide clipboard behind a pointer that is never null, because Set() turns null
 * into a fresh in-memory one; Get() can therefore dereference it unchecked.
 */
#include "platform/clipboard.h"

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

IClipboard& Clipboard::Get() {
    return *Current();
}

void Clipboard::Set(std::shared_ptr<IClipboard> clipboard) {
    // Drops this holder's share of the old clipboard, so references from Get() should not be kept
    // across a Set().
    Current() = clipboard ? std::move(clipboard) : std::make_shared<MemoryClipboard>();
}

}  // namespace Platform
