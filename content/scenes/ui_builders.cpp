/*
 * Turns the layout files of the ui folder into widgets. ReadUiFolder parses and checks each file
 * once, the catalogue keeps the documents, and UiSpec::Load hands one out by name. Its getters
 * note the key asked for, read the value, log whatever problems the read added and fall back to a
 * default, so a broken layout still builds. The Make functions stack on MakeGroup, which creates
 * the child and places it. Buttons take their click sound from Shared(), so the shared assets must
 * be made before them.
 */
#include "scenes/ui_builders.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "platform/audio.h"
#include "platform/log.h"
#include "scenes/content_catalogue.h"
#include "scenes/game_content.h"
#include "scenes/scene_assets.h"
#include "shell/art_names.h"
#include "shell/content_reader.h"
#include "shell/play_sound_button.h"
#include "shell/scale_when_press.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"

namespace Content {

namespace {

// Bounds for each coordinate, size and plain number; negative values pass because positions need
// them, so sizes get their own test against 0.
constexpr ContentData::Range kCanvas{-100000, 100000};

// Every value in the shape its use will need, so a broken file is found before any scene.
void CheckLayout(ContentData::Document& doc) {
    const ContentData::Node root = doc.Root();
    if (!root.Exists()) return;
    for (const auto& [key, value] : root.Members()) {
        // A nested object counts as a rectangle. anchor and pos may be left out, but size is read
        // even when absent; [200, 0] is refused because its height is not above 0.
        if (value.IsObject()) {
            value.Keys({"anchor", "pos", "size"});
            for (const char* field : {"anchor", "pos"})
                if (value[field].Exists()) value[field].Pair(kCanvas);
            // A rectangle without a size, or an empty one, is a button nobody can see or press.
            if (const auto size = value["size"].Pair(kCanvas);
                size && (size->first <= 0 || size->second <= 0))
                value["size"].Fail("width and height must be above 0");
        } else if (value.IsArray()) {
            value.Pair(kCanvas);
        } else if (value.IsNumber()) {
            value.Number(kCanvas);
        } else if (!value.IsString()) {
            // Texts pass whatever they say, so a misspelt "stretch" is only reported once Rect
            // reads it.
            value.Fail(
                fmt::format("expected a number, a text, [x, y] or a rectangle, found {}", value.Kind()));
        }
    }
}

// Layout name to the keys read from it so far, shared by all UiSpecs. Being a function-local
// static, it is built on first use, whatever the order of static initialisation.
std::map<std::string, std::set<std::string>>& Asked() {
    static std::map<std::string, std::set<std::string>> asked;
    return asked;
}

}  // namespace

// A copy, so keys asked for later do not show up in it.
std::map<std::string, std::set<std::string>> AskedLayoutKeys() {
    return Asked();
}

// Reads dir/ui without its subfolders. Problems are appended to the caller's list, and a faulty
// file still gets its entry, so Load finds it and the getters can fall back value by value.
std::map<std::string, std::shared_ptr<ContentData::Document>> ReadUiFolder(
    const std::string& dir, std::vector<std::string>& problems) {
    namespace fs = std::filesystem;
    std::map<std::string, std::shared_ptr<ContentData::Document>> out;
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code forms keep a missing folder from throwing: the loop ends at the first error,
    // and files gathered before it are still read.
    for (fs::directory_iterator it(fs::path(dir) / "ui", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    if (ec) problems.push_back(fmt::format("{}/ui: cannot read the folder: {}", dir, ec.message()));
    // Directory order is unspecified; sorting gives the problems the same order on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        auto doc = std::make_shared<ContentData::Document>(ContentData::Document::Load(path));
        if (doc->Root().Exists() && !doc->Root().IsObject())
            doc->Fail("", fmt::format("expected an object of keys, found {}", doc->Root().Kind()));
        else
            CheckLayout(*doc);
        // Must come before the emplace below, which moves doc away.
        problems.insert(problems.end(), doc->Problems().begin(), doc->Problems().end());
        // The stem is the name Load takes: startup_scene.json is found as "startup_scene".
        out.emplace(path.stem().string(), std::move(doc));
    }
    return out;
}

void CreateUiLayouts() {
    // The problem goes in as an argument, not as the format, since its text may itself hold
    // braces.
    for (const std::string& p : Catalogue().layoutProblems) Platform::Log::Error("{0}", p);
}

// An unknown name is logged and gets an empty document, so _doc is never null and the getters need
// no check.
UiSpec UiSpec::Load(const std::string& name) {
    UiSpec layout;
    layout._name = name;
    layout._file = "ui/" + name + ".json";
    const auto& layouts = Catalogue().layouts;
    const auto it = layouts.find(name);
    if (it == layouts.end()) {
        Platform::Log::Error("{0}: cannot read the file", layout._file);
        layout._doc =
            std::make_shared<ContentData::Document>(ContentData::Document::Parse("{}", layout._file));
        return layout;
    }
    // Shared, not copied: problems found through one UiSpec land in the document that others of
    // the same name hold.
    layout._doc = it->second;
    // Problems of the file were logged when it was read.
    layout._logged = layout._doc->Problems().size();
    return layout;
}

void UiSpec::Asked(const std::string& key) const {
    // The qualifier is needed: inside the class, plain Asked means this method and hides the
    // function.
    Content::Asked()[_name].insert(key);
}

// _logged counts the problems already dealt with. With 2 at loading and a third from a bad read,
// only index 2 is logged and the count becomes 3. Getters call this after reading, or the new
// problem would wait for the next read.
void UiSpec::LogNewProblems() const {
    const std::vector<std::string>& problems = _doc->Problems();
    for (; _logged < problems.size(); ++_logged) Platform::Log::Error("{0}", problems[_logged]);
}

// Gives a stretched rectangle for the text "stretch", the fields of an object, or the default
// RectSpec, with a logged problem, for anything else.
RectSpec UiSpec::Rect(const std::string& key) const {
    Asked(key);
    RectSpec r;
    const ContentData::Node j = _doc->Root()[key];
    if (j.IsString() && j.String() == "stretch") {
        r.stretch = true;
        return r;
    }
    if (!j.Exists() || !j.IsObject()) {
        if (j.Exists())
            j.Fail("expected {\"anchor\", \"pos\", \"size\"}");
        else
            j.Fail("missing field");
        LogNewProblems();
        return r;
    }
    for (const auto& [field, target] : {std::pair<const char*, Platform::Vector2*>{"anchor", &r.anchor},
                                        {"pos", &r.pos},
                                        {"size", &r.size}}) {
        if (!j[field].Exists()) continue;  // the defaults: centred, no offset
        // A pair that cannot be read leaves the target at its default.
        if (const auto pair = j[field].Pair(kCanvas))
            *target = {static_cast<float>(pair->first), static_cast<float>(pair->second)};
    }
    LogNewProblems();
    return r;
}

float UiSpec::Number(const std::string& key, float fallback) const {
    Asked(key);
    // Empty when no usable number is found; the fallback then stands in.
    const std::optional<float> v = _doc->Root()[key].Float(kCanvas);
    LogNewProblems();
    return v.value_or(fallback);
}

std::string UiSpec::String(const std::string& key, const std::string& fallback) const {
    Asked(key);
    const std::optional<std::string> v = _doc->Root()[key].String();
    LogNewProblems();
    return v.value_or(fallback);
}

void ApplyRect(Platform::RectTransform& rt, const RectSpec& rect) {
    // A stretched rectangle ignores anchor, pos and size.
    if (rect.stretch) {
        rt.Stretch();
        return;
    }
    rt.anchorMin = rt.anchorMax = rect.anchor;
    rt.anchoredPosition = rect.pos;
    rt.sizeDelta = rect.size;
}

Platform::GameObject* MakeCanvas(Platform::Scene& scene, const std::string& name, int sortingOrder) {
    Platform::GameObject* g = scene.CreateObject(name);
    g->AddComponent<Platform::Canvas>()->sortingOrder = sortingOrder;
    g->AddComponent<Platform::RectTransform>();
    return g;
}

// Adds the RectTransform itself; callers who need it fetch it with GetComponent rather than adding
// another.
Platform::GameObject* MakeGroup(Platform::GameObject* parent, const std::string& name, const RectSpec& rect) {
    Platform::GameObject* g = parent->CreateChild(name);
    ApplyRect(*g->AddComponent<Platform::RectTransform>(), rect);
    return g;
}

Platform::Image* MakeImage(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                           const std::string& sprite, bool sliced) {
    Platform::GameObject* g = MakeGroup(parent, name, rect);
    auto* image = g->AddComponent<Platform::Image>();
    image->sprite = Platform::Sprite{sprite};
    image->type = sliced ? Platform::ImageType::Sliced : Platform::ImageType::Simple;
    // Sliced images fill their rectangle, simple ones keep the picture's proportions; a
    // full-screen picture has to switch this off afterwards, as MakeDim does.
    image->preserveAspect = !sliced;
    return image;
}

Platform::GameObject* MakePanel(Platform::GameObject* parent, const RectSpec& rect,
                                const std::string& sprite) {
    return MakeImage(parent, "Panel", rect, sprite, true)->gameObject();
}

Platform::GameObject* MakeTitledPanel(Platform::GameObject* root, const UiSpec& ui,
                                      const std::string& titleKey, int defaultTitleFont) {
    Platform::GameObject* panel = MakePanel(root, ui.Rect("panel"));
    // Made before the title, so that the title lies over it.
    MakeImage(panel, "Header", ui.Rect("header"), Art::kPanelHeader, true);
    MakeLabel(panel, "Title", ui.Rect("title"), titleKey,
              static_cast<int>(ui.Number("title_font", static_cast<float>(defaultTitleFont))))
        ->color = Platform::Color::White();
    return panel;
}

Platform::Button* MakeCloseCross(Platform::GameObject* panel, const UiSpec& ui) {
    // No text key, hence no localised label: the cross is a plain text, the same in every
    // language.
    Platform::Button* close = MakeButton(panel, "CloseButton", ui.Rect("close_button"), "", Art::kButtonRed);
    MakeText(close->gameObject(), "X", Fill(), "✕", static_cast<int>(ui.Number("close_font", 44)))->color =
        Platform::Color::White();
    return close;
}

Platform::Text* MakeText(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                         const std::string& text, int fontSize) {
    Platform::GameObject* g = MakeGroup(parent, name, rect);
    auto* label = g->AddComponent<Platform::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = {0.35f, 0.22f, 0.12f, 1};
    return label;
}

Platform::Text* MakeLabel(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                          const std::string& textKey, int fontSize) {
    // The key itself is the first text, before TextLocalize has set any.
    Platform::Text* label = MakeText(parent, name, rect, textKey, fontSize);
    auto* localize = label->gameObject()->AddComponent<Localization::TextLocalize>();
    localize->textView = label;
    localize->data = Localization::FindText(textKey);
    return label;
}

Platform::Button* MakeButton(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                             const std::string& textKey, const std::string& sprite, int fontSize) {
    return MakeLabelledButton(parent, name, rect, textKey, sprite, fontSize).button;
}

// For callers who also need the label; it stays null when no text key is given.
LabelledButton MakeLabelledButton(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                                  const std::string& textKey, const std::string& sprite, int fontSize) {
    LabelledButton out;
    Platform::Image* image = MakeImage(parent, name, rect, sprite, true);
    Platform::GameObject* g = image->gameObject();
    auto* button = g->AddComponent<Platform::Button>();
    g->AddComponent<Ui::ScaleWhenPress>();
    auto* click = g->AddComponent<SoundManager::PlaySoundButton>();
    // Without the event the button works but makes no click sound. The listener keeps the raw
    // pointer, so the event must outlive the button.
    if (auto* sounds = Shared().soundManagerEvent) {
        const Platform::AudioClip clip = Platform::AudioClip::Named(Art::kSoundButton);
        click->eventPlaySound.AddListener([sounds, clip] { sounds->PlayEffect(clip); });
    }
    if (!textKey.empty()) {
        out.label = MakeLabel(g, "Label", {{0.5f, 0.5f}, {0, 4}, rect.size}, textKey, fontSize);
        out.label->color = Platform::Color::White();
        out.label->outlineColor = {0, 0, 0, 0.35f};
    }
    out.button = button;
    return out;
}

// Call it before making the panel, so the dim lies beneath it.
Platform::GameObject* MakeDim(Platform::GameObject* parent) {
    auto* dim = MakeImage(parent, "Dim", Fill(), Art::kDim);
    dim->preserveAspect = false;
    return dim->gameObject();
}

}  // namespace Content
