#pragma once
// Text on the drawing device: the fonts with their fallback chain (the rounded face of Latin and
// Cyrillic, a face of wider coverage, colour emoji) and the cache of label textures.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>

namespace Platform::Sdl {

// Fonts by pixel size, with the fallback chain: the rounded face, then a face with wider
// coverage (Greek, rarer symbols), then colour emoji.
class Fonts {
  public:
    ~Fonts() { Close(); }
    void Close();
    enum Face { Rounded, Fallback, Emoji };
    TTF_Font* Get(Face face, bool bold, int px);
    // The face that draws this code point (the rounded one when none has it).
    Face FaceFor(std::uint32_t cp, bool bold, int px);
    // Called after each emoji drawn from the colour font. The font keeps every glyph it drew
    // (about 70 KB each at its one strike) though the atlas and the label textures already
    // hold what was made of them: past kEmojiGlyphsKept the font forgets them all.
    void EmojiDrawn();
    static constexpr int kEmojiGlyphsKept = 8;
    int EmojiGlyphsHeld() const { return _emojiGlyphs; }

  private:
    std::map<int, TTF_Font*> _fonts;
    int _emojiGlyphs = 0;
};

struct TextKey {
    std::string text;
    int px;
    bool bold;
    int wrapWidth;
    int align;
    std::uint32_t rgb;
    bool operator==(const TextKey&) const = default;
};
struct TextKeyHash {
    std::size_t operator()(const TextKey& k) const {
        std::size_t h = std::hash<std::string>()(k.text);
        for (std::size_t v : {static_cast<std::size_t>(k.px), static_cast<std::size_t>(k.bold),
                              static_cast<std::size_t>(k.wrapWidth), static_cast<std::size_t>(k.align),
                              static_cast<std::size_t>(k.rgb)})
            h = h * 1000003u ^ v;
        return h;
    }
};
struct TextTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    long long lastUsed = 0;
};

}  // namespace Platform::Sdl
