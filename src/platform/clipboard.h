#pragma once
// The system clipboard. The windowed backend installs the real one; until then (headless runs,
// tests) a stand-in keeps the text in memory, so a copy always "works" and can be read back.
#include <functional>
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
    // The system's own share sheet (a phone's browser has one), which the backend installs where
    // there is one: true when the sheet took the text and link, false when there is none, so
    // the caller copies them instead.
    using ShareSheet =
        std::function<bool(const std::string& title, const std::string& text, const std::string& url)>;
    static void SetShareSheet(ShareSheet sheet);
    static bool OfferToShareSheet(const std::string& title, const std::string& text, const std::string& url);
};

}  // namespace Platform
