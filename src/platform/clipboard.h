#pragma once
// The system clipboard. The windowed backend installs the real one; until then (headless runs,
// tests) a stand-in keeps the text in memory, so a copy always "works" and can be read back.
#include <memory>
#include <string>

namespace Platform {

class IClipboard {
  public:
    virtual ~IClipboard() = default;
    // False when the system refused the text.
    virtual bool SetText(const std::string& text) = 0;
    virtual std::string GetText() = 0;
};

class Clipboard {
  public:
    static IClipboard& Get();
    // Null puts the in-memory stand-in back (emptied).
    static void Set(std::shared_ptr<IClipboard> clipboard);
};

}  // namespace Platform
