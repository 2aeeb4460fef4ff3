#include "scenes/ui_builders.h"

#include <fstream>
#include <sstream>

#include "platform/audio.h"
#include "platform/log.h"
#include "scenes/game_content.h"
#include "shell/art_names.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"
#include "shell/widgets.h"

namespace Content {

UiSpec UiSpec::Load(const std::string& name) {
    UiSpec layout;
    layout._file = "ui/" + name + ".json";
    std::ifstream in(ContentDir() + "/" + layout._file, std::ios::binary);
    if (!in) {
        Platform::Log::Error("{0}: cannot read the file", layout._file);
        return layout;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        layout._doc = nlohmann::json::parse(buffer.str());
        if (!layout._doc.is_object()) throw std::runtime_error("expected an object of keys");
    } catch (const std::exception& e) {
        Platform::Log::Error("{0}: {1}", layout._file, e.what());
        layout._doc = nlohmann::json::object();
    }
    return layout;
}

const nlohmann::json* UiSpec::Find(const std::string& key) const {
    auto it = _doc.find(key);
    if (it == _doc.end()) {
        Platform::Log::Error("{0}: key \"{1}\" is missing", _file, key);
        return nullptr;
    }
    return &*it;
}

namespace {
bool ReadPair(const nlohmann::json& j, Platform::Vector2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}
}  // namespace

RectSpec UiSpec::Rect(const std::string& key) const {
    RectSpec r;
    const nlohmann::json* j = Find(key);
    if (!j) return r;
    if (j->is_string() && *j == "stretch") {
        r.stretch = true;
        return r;
    }
    if (!j->is_object()) {
        Platform::Log::Error("{0}: key \"{1}\": expected {{\"anchor\", \"pos\", \"size\"}}", _file, key);
        return r;
    }
    for (const auto& [field, target] : {std::pair<const char*, Platform::Vector2*>{"anchor", &r.anchor},
                                        {"pos", &r.pos},
                                        {"size", &r.size}}) {
        auto it = j->find(field);
        if (it == j->end()) continue;  // the defaults: centred, no offset
        if (!ReadPair(*it, *target))
            Platform::Log::Error("{0}: key \"{1}\": \"{2}\" must be [x, y]", _file, key, field);
    }
    return r;
}

float UiSpec::Number(const std::string& key, float fallback) const {
    const nlohmann::json* j = Find(key);
    if (!j) return fallback;
    if (!j->is_number()) {
        Platform::Log::Error("{0}: key \"{1}\" must be a number", _file, key);
        return fallback;
    }
    return j->get<float>();
}

std::string UiSpec::String(const std::string& key, const std::string& fallback) const {
    const nlohmann::json* j = Find(key);
    if (!j) return fallback;
    if (!j->is_string()) {
        Platform::Log::Error("{0}: key \"{1}\" must be a text", _file, key);
        return fallback;
    }
    return j->get<std::string>();
}

void ApplyRect(Platform::RectTransform& rt, const RectSpec& rect) {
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
    image->preserveAspect = !sliced;
    return image;
}

Platform::GameObject* MakePanel(Platform::GameObject* parent, const RectSpec& rect,
                                const std::string& sprite) {
    return MakeImage(parent, "Panel", rect, sprite, true)->gameObject();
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
    Platform::Text* label = MakeText(parent, name, rect, textKey, fontSize);
    auto* localize = label->gameObject()->AddComponent<Localization::TextLocalize>();
    localize->textView = label;
    localize->data = Localization::FindText(textKey);
    return label;
}

Platform::Button* MakeButton(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                             const std::string& textKey, const std::string& sprite, int fontSize) {
    Platform::Image* image = MakeImage(parent, name, rect, sprite, true);
    Platform::GameObject* g = image->gameObject();
    auto* button = g->AddComponent<Platform::Button>();
    g->AddComponent<Ui::ScaleWhenPress>();
    auto* click = g->AddComponent<SoundManager::PlaySoundButton>();
    if (auto* sounds =
            Platform::Assets::Find<SoundManager::SoundManagerEvent>(AssetNames::kSoundManagerEvent)) {
        const Platform::AudioClip clip = Platform::AudioClip::Named(Art::kSoundButton);
        click->eventPlaySound.AddListener([sounds, clip] { sounds->PlayEffect(clip); });
    }
    if (!textKey.empty()) {
        Platform::Text* label = MakeLabel(g, "Label", {{0.5f, 0.5f}, {0, 4}, rect.size}, textKey, fontSize);
        label->color = Platform::Color::White();
        label->outlineColor = {0, 0, 0, 0.35f};
    }
    return button;
}

Platform::GameObject* MakeDim(Platform::GameObject* parent) {
    auto* dim = MakeImage(parent, "Dim", Fill(), Art::kDim);
    dim->preserveAspect = false;
    return dim->gameObject();
}

}  // namespace Content
