#pragma once
// Small helpers the scene files are written with, so each scene reads top to bottom like a
// scene description: numbers and text keys come from content/ui/<scene>.json.
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace SoundManager {
class SoundManagerEvent;
}
namespace ContentData {
class Document;
}

namespace Content {

// Where an element sits in its parent: an anchor point (fractions of the parent), the offset
// of the element's centre from it, and its size, in canvas units.
struct RectSpec {
    Platform::Vector2 anchor{0.5f, 0.5f};
    Platform::Vector2 pos;
    Platform::Vector2 size{100, 100};
    bool stretch = false;  // fill the parent instead
};

// Fills the parent.
inline RectSpec Fill() {
    RectSpec r;
    r.stretch = true;
    return r;
}
inline RectSpec Centred(Platform::Vector2 size) {
    RectSpec r;
    r.size = size;
    return r;
}

// One layout file, read with the rest of the content before the first scene. Values have one of
// four shapes: a number, a text, a pair [x, y], or a rectangle {"anchor", "pos", "size"} (or
// "stretch"). A value that is missing or of the wrong shape is logged with the file and the key
// and a default is used, so a scene is never lost; the start-up check refuses such files first.
class UiSpec {
  public:
    // The layout content/ui/<name>.json as read up front (an empty one, logged, when the content
    // has no such file).
    static UiSpec Load(const std::string& name);
    RectSpec Rect(const std::string& key) const;
    float Number(const std::string& key, float fallback = 0) const;
    std::string String(const std::string& key, const std::string& fallback = "") const;
    const std::string& FileName() const { return _file; }

  private:
    void LogNewProblems() const;
    void Asked(const std::string& key) const;
    std::string _name;
    std::string _file;
    std::shared_ptr<ContentData::Document> _doc;
    mutable std::size_t _logged = 0;
};

// The keys a builder reads from its layout, declared beside the builder, at namespace scope in
// its .cpp, so a new popup lists them in its own file:
//     const LayoutKeys kKeys("popup_NAME", {"panel", "header", "title", "title_font", ...});
// Declarations are made before main, so the start-up check knows them before any scene is built.
class LayoutKeys {
  public:
    LayoutKeys(const std::string& layout, std::initializer_list<const char*> keys);
};
// The keys each scene reads from its layout, by layout name, so the start-up check can refuse a
// layout that lacks one (or a layout file that is gone) before any scene is built. Every key a
// layout is asked for is recorded too, and a test holds the asked keys to the declared ones.
const std::map<std::string, std::vector<std::string>>& DeclaredLayoutKeys();
std::map<std::string, std::set<std::string>> AskedLayoutKeys();

// Reads every layout of <dir>/ui (file names "ui/<name>.json" in messages); the problems of
// every file, each naming the file and the key, go to `problems`.
std::map<std::string, std::shared_ptr<ContentData::Document>> ReadUiFolder(
    const std::string& dir, std::vector<std::string>& problems);
// Logs the problems of the layouts the scenes read (once per run, with the other assets).
void CreateUiLayouts();

// A canvas root for the interface of a scene.
Platform::GameObject* MakeCanvas(Platform::Scene& scene, const std::string& name, int sortingOrder);
// An empty rectangle (a group).
Platform::GameObject* MakeGroup(Platform::GameObject* parent, const std::string& name, const RectSpec& rect);
// A picture; Sliced for panels and buttons so their corners stay crisp.
Platform::Image* MakeImage(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                           const std::string& sprite, bool sliced = false);
Platform::GameObject* MakePanel(Platform::GameObject* parent, const RectSpec& rect,
                                const std::string& sprite = "panel");
// A label showing a translated text (a key of content/texts) every time it is shown.
Platform::Text* MakeLabel(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                          const std::string& textKey, int fontSize);
// A label with plain text filled by code.
Platform::Text* MakeText(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                         const std::string& text, int fontSize);
// A button with a press animation and the click sound; label is a text key (may be empty).
Platform::Button* MakeButton(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                             const std::string& textKey, const std::string& sprite, int fontSize = 40);
// The same, with its label (null when textKey is empty) for the caller to move or restyle.
struct LabelledButton {
    Platform::Button* button = nullptr;
    Platform::Text* label = nullptr;
};
LabelledButton MakeLabelledButton(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                                  const std::string& textKey, const std::string& sprite, int fontSize = 40);
// A popup's panel with its pink header and the translated title on it ("panel", "header",
// "title" and "title_font" of the layout).
Platform::GameObject* MakeTitledPanel(Platform::GameObject* root, const UiSpec& ui,
                                      const std::string& titleKey, int defaultTitleFont);
// The red ✕ in a panel's corner ("close_button" and "close_font" of the layout).
Platform::Button* MakeCloseCross(Platform::GameObject* panel, const UiSpec& ui);
// A full-screen translucent layer behind a popup that keeps taps from what lies below.
Platform::GameObject* MakeDim(Platform::GameObject* parent);

// Places an interface rectangle as a layout entry read from JSON describes it.
void ApplyRect(Platform::RectTransform& rt, const RectSpec& rect);

}  // namespace Content
