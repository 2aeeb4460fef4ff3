#pragma once
// What the game tells the renderer: plain data on components. The backend (SDL, or nothing
// when headless) reads it every frame; game code never draws.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace Platform {

// A picture by name: "emoji:<utf-8>" for a colour emoji, or the name of a picture the game's
// picture provider makes (see pictures.h).
struct Sprite {
    std::string name;
    bool operator==(const Sprite&) const = default;
    bool Empty() const { return name.empty(); }
};
using Texture = Sprite;

// Per-renderer shader values ("_Color", "_Darkness", "_MainTex1", ...).
class MaterialPropertyBlock {
  public:
    using Value = std::variant<float, Color, Texture>;
    void SetFloat(const std::string& name, float v) { _values[name] = v; }
    void SetColor(const std::string& name, Color c) { _values[name] = c; }
    void SetTexture(const std::string& name, Texture t) { _values[name] = std::move(t); }
    float GetFloat(const std::string& name, float fallback = 0) const;
    Color GetColor(const std::string& name, Color fallback = Color::White()) const;
    Texture GetTexture(const std::string& name) const;
    bool Has(const std::string& name) const { return _values.count(name) != 0; }
    bool Empty() const { return _values.empty(); }
    void Clear() { _values.clear(); }
    bool operator==(const MaterialPropertyBlock&) const = default;
    // Every value by name (the backend tells a changed look from an unchanged one by them).
    const std::map<std::string, Value>& Values() const { return _values; }

  private:
    std::map<std::string, Value> _values;
};

// The looks the backend gives a renderer. "Sprite": the picture as it is. "Tile": the picture
// with a second one ("_MainTex1") laid where the first one's PictureInfo says, both tinted by
// "_Color" and darkened by "_Darkness" (0..1).
inline constexpr const char* kSpriteMaterial = "Sprite";
inline constexpr const char* kTileMaterial = "Tile";

// Base of everything drawn in the world. Drawn far to near (larger z first), then by
// sortingOrder within equal depth.
class Renderer : public Component {
  public:
    int sortingOrder = 0;
    // Names the look the backend gives this renderer ("Sprite", "Tile", ...).
    std::string material = kSpriteMaterial;
    float alpha = 1;

    void SetPropertyBlock(const MaterialPropertyBlock& b) {
        if (_block == b) return;
        _block = b;
        ++_blockRevision;
    }
    void GetPropertyBlock(MaterialPropertyBlock& b) const { b = _block; }
    const MaterialPropertyBlock& PropertyBlock() const { return _block; }
    // World-space box the renderer covers.
    virtual Bounds GetBounds() const = 0;
    // Counts the changes of the property block (whether the picture can have changed).
    std::uint64_t PropertyBlockRevision() const { return _blockRevision; }

  private:
    MaterialPropertyBlock _block;
    std::uint64_t _blockRevision = 0;
};

class SpriteRenderer : public Renderer {
    TM_COMPONENT(SpriteRenderer)
  public:
    Sprite sprite;
    Color color = Color::White();
    Vector2 size{1, 1};  // world units at scale 1
    bool flipX = false;
    Bounds GetBounds() const override;
};

enum class TextAlign { Left, Center, Right };

// Text placed in the world (gold labels over the farm, flying numbers).
class TextRenderer : public Renderer {
    TM_COMPONENT(TextRenderer)
  public:
    std::string text;
    float fontSize = 0.5f;  // world units
    Color color = Color::White();
    TextAlign align = TextAlign::Center;
    bool bold = true;
    Bounds GetBounds() const override;
};

// Which drawing device a window asks for. Auto: the accelerated one, unless it is an OpenGL
// driver that draws in software (a window without a GPU), where the backend's own software
// renderer is faster; SDL_RENDER_DRIVER in the environment still wins over Auto.
enum class RendererChoice { Auto, Software, Accelerated };

// Takes `--renderer software|accelerated` out of args; false with error on a bad value.
bool TakeRendererOption(std::vector<std::string>& args, RendererChoice& choice, std::string& error);
// The option's line of the usage text.
std::string RendererUsage();

}  // namespace Platform
