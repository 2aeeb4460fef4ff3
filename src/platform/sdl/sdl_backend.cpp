#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/pictures.h"
#include "platform/render.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Platform {
namespace {

constexpr const char* kFontBold = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
constexpr const char* kFontRegular = "/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf";
constexpr const char* kFallbackBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kFallbackRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
// The colour emoji font only has one bitmap strike; this size selects it.
constexpr int kEmojiStrike = 109;
constexpr int kAtlasSize = 2048;
constexpr int kAtlasPad = 2;
// Pictures larger than this get their own texture instead of atlas space.
constexpr int kAtlasMaxItem = 512;
constexpr int kAtlasMaxPages = 4;

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Sizes a picture is made at: steps of about 9%, so animated scales reuse a few entries and a
// picture is never drawn more than a little larger or smaller than it was made.
int SizeBucket(float px) {
    if (px <= 4) return 4;
    const double step = std::pow(2.0, 1.0 / 8.0);
    const double k = std::ceil(std::log(px) / std::log(step) - 1e-6);
    return static_cast<int>(std::lround(std::pow(step, k)));
}

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Decodes one UTF-8 code point; returns its byte length (1 on a bad byte, which becomes U+FFFD).
int DecodeUtf8(const std::string& s, std::size_t i, std::uint32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        cp = 0xFFFD;
        return 1;
    }
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cc >> 6) != 2) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    return len;
}

// Code points that are part of an emoji sequence but are not pictures themselves.
bool IsEmojiJoiner(std::uint32_t cp) {
    return cp == 0x200D || cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF) || cp == 0x20E3;
}

SDL_Surface* ToRgba(SDL_Surface* s) {
    if (!s) return nullptr;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return c;
}

Bitmap SurfaceToImage(SDL_Surface* s) {
    Bitmap img(s->w, s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            img.At(x, y) = {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
    SDL_UnlockSurface(s);
    return img;
}

SDL_Surface* ImageToSurface(const Bitmap& img) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, img.width, img.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < img.height; ++y) {
        auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < img.width; ++x) {
            const auto& p = img.At(x, y);
            row[4 * x] = p.r;
            row[4 * x + 1] = p.g;
            row[4 * x + 2] = p.b;
            row[4 * x + 3] = p.a;
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

// A picture placed somewhere: an atlas page region or a texture of its own.
struct Region {
    SDL_Texture* texture = nullptr;
    SDL_Rect rect{};
    int border = 0;  // nine-slice border in this region's pixels
    bool opaque = false;
    bool inAtlas = false;
    std::string key;
};

// Shelf-packed atlas pages. Every picture goes in once, at the size it is drawn.
class Atlas {
  public:
    explicit Atlas(SDL_Renderer* r) : _renderer(r) {}
    ~Atlas() {
        for (auto& p : _pages) SDL_DestroyTexture(p.texture);
        for (auto& [k, t] : _own) SDL_DestroyTexture(t);
    }
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    const Region* Find(const std::string& key) const {
        auto it = _entries.find(key);
        return it == _entries.end() ? nullptr : &it->second;
    }
    const Region* Add(const std::string& key, const Bitmap& img, int border) {
        if (img.Empty()) return nullptr;
        Region reg;
        reg.border = border;
        if (img.width > kAtlasMaxItem || img.height > kAtlasMaxItem) {
            SDL_Surface* s = ImageToSurface(img);
            reg.texture = s ? SDL_CreateTextureFromSurface(_renderer, s) : nullptr;
            if (s) SDL_FreeSurface(s);
            if (!reg.texture) return nullptr;
            // Opaque pictures (backgrounds) are copied without blending: much cheaper.
            const bool opaque =
                std::all_of(img.pixels.begin(), img.pixels.end(), [](const Pixel& p) { return p.a == 255; });
            SDL_SetTextureBlendMode(reg.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            reg.opaque = opaque;
            reg.rect = {0, 0, img.width, img.height};
            if (auto old = _own.find(key); old != _own.end()) SDL_DestroyTexture(old->second);
            _own[key] = reg.texture;
            return &(_entries[key] = reg);
        }
        Page* page = Place(img.width, img.height, reg.rect);
        if (!page) return nullptr;
        reg.texture = page->texture;
        // Pages are in the renderer's own 32-bit layout so copies need no channel shuffling.
        std::vector<std::uint32_t> bytes(img.pixels.size());
        for (std::size_t i = 0; i < img.pixels.size(); ++i) {
            const Pixel& p = img.pixels[i];
            bytes[i] =
                (std::uint32_t{p.a} << 24) | (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b;
        }
        SDL_UpdateTexture(page->texture, &reg.rect, bytes.data(), img.width * 4);
        reg.inAtlas = true;
        reg.key = key;
        _images[key] = img;
        return &(_entries[key] = reg);
    }
    const Bitmap* ImageOf(const std::string& key) const {
        auto it = _images.find(key);
        return it == _images.end() ? nullptr : &it->second;
    }
    // The picture multiplied by a colour, made once: drawing it needs no colour modulation,
    // which the software renderer does slowly. Null when too many tints of it exist already.
    const Region* Tinted(const Region& base, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "#%02x%02x%02x", r, g, b);
        const std::string key = base.key + suffix;
        if (const Region* found = Find(key)) return found;
        auto src = _images.find(base.key);
        if (src == _images.end()) return nullptr;
        if (++_tints[base.key] > 12) return nullptr;
        Bitmap img = src->second;
        for (auto& p : img.pixels) {
            p.r = static_cast<std::uint8_t>(p.r * r / 255);
            p.g = static_cast<std::uint8_t>(p.g * g / 255);
            p.b = static_cast<std::uint8_t>(p.b * b / 255);
        }
        return Add(key, img, base.border);
    }
    int PageCount() const { return static_cast<int>(_pages.size()); }
    std::size_t OwnTextureCount() const { return _own.size(); }
    // Drops every picture; they are made again as they are drawn.
    void Clear() {
        for (auto& p : _pages) SDL_DestroyTexture(p.texture);
        for (auto& [k, t] : _own) SDL_DestroyTexture(t);
        _pages.clear();
        _own.clear();
        _entries.clear();
        _images.clear();
        _tints.clear();
    }

  private:
    struct Page {
        SDL_Texture* texture;
        int shelfY = 0, shelfH = 0, x = 0;
    };
    Page* Place(int w, int h, SDL_Rect& out) {
        for (auto& p : _pages)
            if (Fit(p, w, h, out)) return &p;
        SDL_Texture* t = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           kAtlasSize, kAtlasSize);
        if (!t) {
            Log::Error("Atlas page failed: {0}", SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        // Clear the page so padding between pictures is transparent.
        std::vector<std::uint8_t> zero(static_cast<std::size_t>(kAtlasSize) * kAtlasSize * 4, 0);
        SDL_UpdateTexture(t, nullptr, zero.data(), kAtlasSize * 4);
        _pages.push_back({t});
        return Fit(_pages.back(), w, h, out) ? &_pages.back() : nullptr;
    }
    static bool Fit(Page& p, int w, int h, SDL_Rect& out) {
        const int pw = w + kAtlasPad, ph = h + kAtlasPad;
        if (p.x + pw > kAtlasSize) {
            p.shelfY += p.shelfH;
            p.shelfH = 0;
            p.x = 0;
        }
        if (p.shelfY + ph > kAtlasSize || pw > kAtlasSize) return false;
        out = {p.x + 1, p.shelfY + 1, w, h};
        p.x += pw;
        p.shelfH = std::max(p.shelfH, ph);
        return true;
    }
    SDL_Renderer* _renderer;
    std::vector<Page> _pages;
    std::unordered_map<std::string, Region> _entries;
    std::unordered_map<std::string, SDL_Texture*> _own;
    std::unordered_map<std::string, Bitmap> _images;  // atlas pictures, for tinting
    std::unordered_map<std::string, int> _tints;
};

// Fonts by pixel size, with the fallback chain: the rounded face, then a face with wide
// coverage (Cyrillic, Greek, accents), then colour emoji.
class Fonts {
  public:
    ~Fonts() { Close(); }
    void Close() {
        for (auto& [k, f] : _fonts)
            if (f) TTF_CloseFont(f);
        _fonts.clear();
    }
    enum Face { Rounded, Fallback, Emoji };
    TTF_Font* Get(Face face, bool bold, int px) {
        if (face == Emoji) px = kEmojiStrike;
        const int key = (static_cast<int>(face) * 2 + (bold ? 1 : 0)) * 10000 + px;
        if (auto it = _fonts.find(key); it != _fonts.end()) return it->second;
        std::string path;
        if (face == Rounded) path = EnvOr("TM_FONT", bold ? kFontBold : kFontRegular);
        if (face == Fallback) path = bold ? kFallbackBold : kFallbackRegular;
        if (face == Emoji) path = EnvOr("TM_EMOJI_FONT", kEmojiFont);
        TTF_Font* f = TTF_OpenFont(path.c_str(), px);
        if (!f) {
            static std::map<std::string, bool> warned;
            if (!warned[path]) Log::Warning("Font missing: {0} ({1})", path, TTF_GetError());
            warned[path] = true;
        }
        _fonts[key] = f;
        return f;
    }
    // The face that draws this code point (the rounded one when none has it).
    Face FaceFor(std::uint32_t cp, bool bold, int px) {
        if (cp < 0x80) return Rounded;
        auto has = [&](Face f) {
            TTF_Font* font = Get(f, bold, px);
            return font && TTF_GlyphIsProvided32(font, cp);
        };
        const bool emojiRange =
            cp >= 0x1F000 || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF);
        if (emojiRange && has(Emoji)) return Emoji;
        if (has(Rounded)) return Rounded;
        if (has(Fallback)) return Fallback;
        if (has(Emoji)) return Emoji;
        return Rounded;
    }

  private:
    std::map<int, TTF_Font*> _fonts;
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

}  // namespace

struct SdlBackend::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Atlas> atlas;
    Fonts fonts;
    std::unordered_map<TextKey, TextTexture, TextKeyHash> texts;
    int textMade = 0;
    long long frame = 0;
    int outW = 720, outH = 1280;
    float pointScaleX = 1, pointScaleY = 1;
    bool vsync = false;
    // Whether presenting really waits for the display is measured, not trusted: some drivers
    // (software, virtual displays) report vsync and return at once.
    int presents = 0;
    double firstPresent = 0;
    bool ttf = false, img = false;
    bool pointerDown = false;
    SDL_FingerID finger = -1;
    bool fingerActive = false;
    std::map<std::string, bool> warnedSprites;

    // ------------------------------------------------------------ pictures
    std::unordered_map<std::string, int> exactSizes;
    // Whether a picture may be made at one more exact size (it already exists, or the picture
    // has not been made at many sizes yet).
    bool ExactAllowed(const std::string& name, const std::string& key) {
        if (atlas->Find(key)) return true;
        int& n = exactSizes[name];
        if (n >= 24) return false;
        ++n;
        return true;
    }
    const Region* Picture(const std::string& name, float drawW, float drawH, float sliceScale = 0) {
        if (name.rfind("emoji:", 0) == 0) return Emoji(name.substr(6), std::max(drawW, drawH));
        const PictureInfo info = Pictures::Info(name);
        if (!info.known) {
            if (!warnedSprites[name]) Log::Warning("Unknown sprite: {0}", name);
            warnedSprites[name] = true;
            return nullptr;
        }
        int w = 0, h = 0, border = 0;
        if (info.fullScreen) {
            w = outW;
            h = outH;
        } else if (sliceScale > 0) {
            // Nine-slice: made at the base size times the interface scale; corners stay 1:1.
            const float k = std::max(0.25f, std::round(sliceScale * 8) / 8);
            w = std::max(4, static_cast<int>(std::lround(static_cast<float>(info.baseWidth) * k)));
            h = std::max(4, static_cast<int>(std::lround(static_cast<float>(info.baseHeight) * k)));
            border = static_cast<int>(std::lround(static_cast<float>(info.border) * k));
        } else if (info.baseWidth <= 8) {
            w = h = info.baseWidth;  // flat colours scale for free
        } else {
            // At the exact size it is drawn, so it is copied, never scaled, frame after frame;
            // a picture seen at very many sizes (animated) falls back to a few steps.
            w = std::max(1, static_cast<int>(std::lround(std::min(drawW, 2048.0f))));
            h = std::max(1, static_cast<int>(std::lround(std::min(drawH, 2048.0f))));
            if (!ExactAllowed(name, name + "@" + std::to_string(w) + "x" + std::to_string(h) + "b0")) {
                w = SizeBucket(std::min(drawW, 2048.0f));
                h = SizeBucket(std::min(drawH, 2048.0f));
            }
        }
        const std::string key =
            name + "@" + std::to_string(w) + "x" + std::to_string(h) + "b" + std::to_string(border);
        if (const Region* r = atlas->Find(key)) return r;
        return atlas->Add(key, Pictures::Draw(name, w, h), border);
    }

    const Region* Emoji(const std::string& utf8, float drawPx) {
        int px = std::max(1, static_cast<int>(std::lround(std::min(drawPx, 512.0f))));
        std::string key = "emoji:" + utf8 + "@" + std::to_string(px);
        if (!ExactAllowed("emoji:" + utf8, key)) {
            px = SizeBucket(std::min(drawPx, 512.0f));
            key = "emoji:" + utf8 + "@" + std::to_string(px);
        }
        if (const Region* r = atlas->Find(key)) return r;
        TTF_Font* f = fonts.Get(Fonts::Emoji, false, 0);
        if (!f || utf8.empty()) return nullptr;
        SDL_Surface* s = ToRgba(TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255}));
        if (!s) {
            if (!warnedSprites[key]) Log::Warning("Emoji not drawn: {0}", utf8);
            warnedSprites[key] = true;
            return nullptr;
        }
        Bitmap big = SurfaceToImage(s);
        SDL_FreeSurface(s);
        // Fit the strike into a px square, keeping its shape.
        const float k = static_cast<float>(px) / static_cast<float>(std::max(big.width, big.height));
        const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(big.width) * k)));
        const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(big.height) * k)));
        Bitmap fitted = Resample(big, w, h);
        Bitmap square(px, px);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) square.At(x + (px - w) / 2, y + (px - h) / 2) = fitted.At(x, y);
        return atlas->Add(key, square, 0);
    }

    // ------------------------------------------------------------ text
    struct Run {
        Fonts::Face face;
        std::string text;
    };
    std::vector<Run> Runs(const std::string& line, bool bold, int px) {
        std::vector<Run> runs;
        for (std::size_t i = 0; i < line.size();) {
            std::uint32_t cp = 0;
            const int len = DecodeUtf8(line, i, cp);
            Fonts::Face face =
                IsEmojiJoiner(cp) && !runs.empty() ? runs.back().face : fonts.FaceFor(cp, bold, px);
            const std::string piece = cp == 0xFFFD && len == 1
                                          ? std::string("\xEF\xBF\xBD")
                                          : line.substr(i, static_cast<std::size_t>(len));
            if (runs.empty() || runs.back().face != face) runs.push_back({face, {}});
            runs.back().text += piece;
            i += static_cast<std::size_t>(len);
        }
        return runs;
    }
    int RunWidth(const Run& r, bool bold, int px) {
        TTF_Font* f = fonts.Get(r.face, bold, px);
        if (!f) return 0;
        int w = 0, h = 0;
        TTF_SizeUTF8(f, r.text.c_str(), &w, &h);
        if (r.face == Fonts::Emoji && h > 0) return w * EmojiHeight(px) / h;
        return w;
    }
    static int EmojiHeight(int px) { return std::max(1, px * 11 / 10); }
    int LineWidth(const std::string& line, bool bold, int px) {
        int w = 0;
        for (const Run& r : Runs(line, bold, px)) w += RunWidth(r, bold, px);
        return w;
    }
    std::vector<std::string> Wrap(const std::string& text, bool bold, int px, int maxWidth) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t nl = text.find('\n', start);
            const std::string para =
                text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (maxWidth <= 0) {
                lines.push_back(para);
            } else {
                std::string cur;
                std::size_t i = 0;
                while (i < para.size()) {
                    std::size_t sp = para.find(' ', i);
                    const std::string word =
                        para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
                    const std::string trial = cur.empty() ? word : cur + " " + word;
                    if (!cur.empty() && LineWidth(trial, bold, px) > maxWidth) {
                        lines.push_back(cur);
                        cur = word;
                    } else {
                        cur = trial;
                    }
                    if (sp == std::string::npos) break;
                    i = sp + 1;
                }
                lines.push_back(cur);
            }
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        return lines;
    }
    SDL_Surface* RenderLine(const std::string& line, bool bold, int px, SDL_Color col) {
        TTF_Font* main = fonts.Get(Fonts::Rounded, bold, px);
        if (!main) main = fonts.Get(Fonts::Fallback, bold, px);
        if (!main) return nullptr;
        const int ascent = TTF_FontAscent(main), lineH = TTF_FontHeight(main);
        std::vector<std::pair<SDL_Surface*, int>> parts;  // surface, y offset
        int width = 0;
        for (const Run& r : Runs(line, bold, px)) {
            TTF_Font* f = fonts.Get(r.face, bold, px);
            if (!f) continue;
            SDL_Surface* s = ToRgba(TTF_RenderUTF8_Blended(f, r.text.c_str(), col));
            if (!s) continue;
            int y = 0;
            if (r.face == Fonts::Emoji) {
                const int eh = EmojiHeight(px), ew = s->w * eh / std::max(1, s->h);
                Bitmap scaled = Resample(SurfaceToImage(s), std::max(1, ew), eh);
                SDL_FreeSurface(s);
                s = ImageToSurface(scaled);
                y = (lineH - eh) / 2;
            } else {
                y = ascent - TTF_FontAscent(f);  // share the baseline
            }
            if (!s) continue;
            parts.emplace_back(s, y);
            width += s->w;
        }
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, lineH), 32,
                                                          SDL_PIXELFORMAT_RGBA32);
        if (out) SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, col.r, col.g, col.b, 0));
        int x = 0;
        for (auto& [s, y] : parts) {
            if (out) {
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                SDL_Rect dst{x, y, s->w, s->h};
                SDL_BlitSurface(s, nullptr, out, &dst);
            }
            x += s->w;
            SDL_FreeSurface(s);
        }
        return out;
    }
    // align: 0 left, 1 centre, 2 right (lines inside the block).
    const TextTexture* TextTex(const std::string& text, int px, bool bold, int wrapWidth, int align,
                               Color c) {
        if (text.empty() || px < 2 || !ttf) return nullptr;
        px = std::min(px, 400);
        const std::uint32_t rgb =
            (std::uint32_t{ToByte(c.r)} << 16) | (std::uint32_t{ToByte(c.g)} << 8) | ToByte(c.b);
        TextKey key{text, px, bold, wrapWidth, align, rgb};
        if (auto it = texts.find(key); it != texts.end()) {
            it->second.lastUsed = frame;
            return &it->second;
        }
        const SDL_Color col{ToByte(c.r), ToByte(c.g), ToByte(c.b), 255};
        std::vector<SDL_Surface*> lines;
        int w = 1, h = 0;
        TTF_Font* main = fonts.Get(Fonts::Rounded, bold, px);
        const int skip = main ? TTF_FontLineSkip(main) : px;
        for (const std::string& l : Wrap(text, bold, px, wrapWidth)) {
            SDL_Surface* s = RenderLine(l, bold, px, col);
            lines.push_back(s);
            if (s) w = std::max(w, s->w);
        }
        h = std::max(1, skip * static_cast<int>(lines.size() - 1) + (main ? TTF_FontHeight(main) : px));
        SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (block) SDL_FillRect(block, nullptr, SDL_MapRGBA(block->format, col.r, col.g, col.b, 0));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SDL_Surface* s = lines[i];
            if (!s) continue;
            if (block) {
                const int x = align == 0 ? 0 : align == 1 ? (w - s->w) / 2 : w - s->w;
                SDL_Rect dst{x, static_cast<int>(i) * skip, s->w, s->h};
                SDL_BlitSurface(s, nullptr, block, &dst);
            }
            SDL_FreeSurface(s);
        }
        TextTexture t;
        if (block) {
            t.texture = SDL_CreateTextureFromSurface(renderer, block);
            t.w = block->w;
            t.h = block->h;
            SDL_FreeSurface(block);
        }
        if (!t.texture) return nullptr;
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        t.lastUsed = frame;
        ++textMade;
        return &(texts[key] = t);
    }
    void TrimTextCache() {
        // Labels that change every frame (timers, counters) leave old textures behind.
        if (texts.size() < 300) return;
        for (auto it = texts.begin(); it != texts.end();) {
            if (frame - it->second.lastUsed > 90) {
                SDL_DestroyTexture(it->second.texture);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ------------------------------------------------------------ drawing
    void Copy(const Region& r, SDL_FRect dst, Color c, float angle = 0, bool flip = false,
              const SDL_Rect* src = nullptr) {
        if (c.a <= 0.001f || dst.w <= 0 || dst.h <= 0) return;
        const std::uint8_t cr = ToByte(c.r), cg = ToByte(c.g), cb = ToByte(c.b);
        if (r.inAtlas && (cr != 255 || cg != 255 || cb != 255))
            if (const Region* t = atlas->Tinted(r, cr, cg, cb)) {
                const SDL_Rect* tsrc = nullptr;
                SDL_Rect shifted;
                if (src) {
                    shifted = {src->x - r.rect.x + t->rect.x, src->y - r.rect.y + t->rect.y, src->w, src->h};
                    tsrc = &shifted;
                }
                return Copy(*t, dst, {1, 1, 1, c.a}, angle, flip, tsrc);
            }
        if (r.opaque)
            SDL_SetTextureBlendMode(r.texture, c.a < 0.999f ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(r.texture, ToByte(c.r), ToByte(c.g), ToByte(c.b));
        SDL_SetTextureAlphaMod(r.texture, ToByte(c.a));
        const SDL_Rect& s = src ? *src : r.rect;
        if (angle == 0 && !flip && std::abs(dst.w - static_cast<float>(s.w)) < 0.5f &&
            std::abs(dst.h - static_cast<float>(s.h)) < 0.5f) {
            // Same size: a plain copy on whole pixels (the fast path of software drawing).
            const SDL_Rect d{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)), s.w,
                             s.h};
            SDL_RenderCopy(renderer, r.texture, &s, &d);
        } else if (angle == 0 && !flip)
            SDL_RenderCopyF(renderer, r.texture, &s, &dst);
        else
            SDL_RenderCopyExF(renderer, r.texture, &s, &dst, angle, nullptr,
                              flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }
    // Flat-colour pictures are filled rectangles: no texture, no scaling.
    bool FillFlat(const std::string& name, SDL_FRect d, Color c) {
        const std::optional<Color> flat = Pictures::Info(name).flat;
        if (!flat) return false;
        FillColour(*flat, d, c);
        return true;
    }
    void FillColour(Color base, SDL_FRect d, Color c) {
        const float a = base.a * c.a;
        if (a <= 0.001f) return;
        SDL_SetRenderDrawColor(renderer, ToByte(base.r * c.r), ToByte(base.g * c.g), ToByte(base.b * c.b),
                               ToByte(a));
        SDL_RenderFillRectF(renderer, &d);
    }
    void CopySliced(const Region& r, SDL_FRect d, Color c) {
        const int b = std::min({r.border, r.rect.w / 2, r.rect.h / 2});
        if (b <= 0) return Copy(r, d, c);
        // Corners keep their size unless the box is smaller than two corners.
        const float bw = std::min(static_cast<float>(b), d.w / 2),
                    bh = std::min(static_cast<float>(b), d.h / 2);
        const int sx[4] = {r.rect.x, r.rect.x + b, r.rect.x + r.rect.w - b, r.rect.x + r.rect.w};
        const int sy[4] = {r.rect.y, r.rect.y + b, r.rect.y + r.rect.h - b, r.rect.y + r.rect.h};
        const float dx[4] = {d.x, d.x + bw, d.x + d.w - bw, d.x + d.w};
        const float dy[4] = {d.y, d.y + bh, d.y + d.h - bh, d.y + d.h};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                SDL_Rect s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
                SDL_FRect o{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                if (s.w > 0 && s.h > 0 && o.w > 0 && o.h > 0) Copy(r, o, c, 0, false, &s);
            }
    }
    // A label, with an outline drawn first from a copy of it in the outline's colour.
    // A label, with an outline drawn first from a copy of it in the outline's colour. At scale 1
    // it is copied pixel for pixel; other scales are passing animations.
    void DrawText(const TextTexture& t, const TextTexture* outline, float x, float y, float alpha,
                  float outlineAlpha, float scale = 1) {
        auto place = [&](const TextTexture& tex, float px, float py) {
            if (std::abs(scale - 1) < 0.01f) {
                const SDL_Rect d{static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)), tex.w,
                                 tex.h};
                SDL_RenderCopy(renderer, tex.texture, nullptr, &d);
            } else {
                const SDL_FRect d{px, py, static_cast<float>(tex.w) * scale,
                                  static_cast<float>(tex.h) * scale};
                SDL_RenderCopyF(renderer, tex.texture, nullptr, &d);
            }
        };
        if (outline && outlineAlpha > 0.01f) {
            const float o = std::max(1.0f, static_cast<float>(t.h) * scale / 16);
            SDL_SetTextureAlphaMod(outline->texture, ToByte(outlineAlpha * alpha));
            for (int k = 0; k < 8; ++k) {
                const float a = static_cast<float>(k) * 0.785398f;
                place(*outline, x + std::cos(a) * o, y + std::sin(a) * o);
            }
        }
        SDL_SetTextureAlphaMod(t.texture, ToByte(alpha));
        place(t, x, y);
    }

    // Nine-sliced with corners at `scale` times their designed size; put together once at its
    // final size, so a panel is one plain copy.
    void DrawSliced(const std::string& name, SDL_FRect d, Color col, float scale) {
        const Region* reg = Picture(name, d.w, d.h, scale);
        if (!reg) return;
        const int iw = static_cast<int>(std::lround(d.w)), ih = static_cast<int>(std::lround(d.h));
        const std::string key = reg->key + "=" + std::to_string(iw) + "x" + std::to_string(ih);
        const Region* whole = atlas->Find(key);
        if (!whole && iw > 0 && ih > 0 && ExactAllowed(name + "#sliced", key))
            if (const Bitmap* base = atlas->ImageOf(reg->key))
                whole = atlas->Add(key, NineSlice(*base, reg->border, iw, ih), 0);
        if (whole)
            Copy(*whole, d, col);
        else
            CopySliced(*reg, d, col);
    }

    void DrawWorld(World& world);
    void DrawInterface(World& world);
    void DrawUiNode(const GameObject& g, float parentAlpha);
};

namespace {
Color Tinted(Color c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}
Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

void CollectRenderers(const Scene& s, std::vector<Renderer*>& out) {
    for (auto& r : s.Roots())
        for (Renderer* rd : r->GetComponentsInChildren<Renderer>())
            if (rd->Enabled()) out.push_back(rd);
}
}  // namespace

void SdlBackend::Impl::DrawWorld(World& world) {
    Camera* cam = Camera::Main();
    const Color bg = cam ? cam->backgroundColor : Color{0.55f, 0.8f, 0.95f, 1};
    SDL_SetRenderDrawColor(renderer, ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), 255);
    SDL_RenderClear(renderer);
    if (!cam) return;
    std::vector<Renderer*> list;
    CollectRenderers(world.PersistentScene(), list);
    if (world.ActiveScene()) CollectRenderers(*world.ActiveScene(), list);
    // Far to near, then by sorting order: what is nearer or sorted later covers the rest.
    std::stable_sort(list.begin(), list.end(), [](Renderer* a, Renderer* b) {
        const float za = a->gameObject()->Position().z, zb = b->gameObject()->Position().z;
        if (za != zb) return za > zb;
        return a->sortingOrder < b->sortingOrder;
    });
    const float ppu = static_cast<float>(outH) / (2 * cam->orthographicSize);
    auto toScreen = [&](Vector3 w) {
        const Vector3 s = cam->WorldToScreenPoint(w);
        return Vector2{s.x, static_cast<float>(outH) - s.y};
    };
    for (Renderer* r : list) {
        GameObject* g = r->gameObject();
        if (auto* sr = dynamic_cast<SpriteRenderer*>(r)) {
            const Vector3 sc = g->LossyScale();
            const float w = std::abs(sr->size.x * sc.x) * ppu, h = std::abs(sr->size.y * sc.y) * ppu;
            if (w < 0.5f || h < 0.5f) continue;
            const Vector2 c = toScreen(g->Position());
            const SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
            const float angle = -g->Rotation();
            const MaterialPropertyBlock& pb = r->PropertyBlock();
            if (r->material == kTileMaterial) {
                const float dark = std::clamp(pb.GetFloat("_Darkness", 0), 0.0f, 1.0f);
                Color tint = Multiply(sr->color, pb.GetColor("_Color", Color::White()));
                const float k = 1 - 0.3f * dark;
                tint = {tint.r * k, tint.g * k, tint.b * k, tint.a * r->alpha};
                const PictureInfo info = Pictures::Info(sr->sprite.name);
                if (!sr->sprite.Empty())
                    if (const Region* tile = Picture(sr->sprite.name, w, h)) Copy(*tile, dst, tint, angle);
                const Texture icon = pb.GetTexture("_MainTex1");
                if (!icon.Empty()) {
                    const float iw = w * info.overlaySize, ih = h * info.overlaySize;
                    // The face is raised above the tile's centre; turn that offset with the tile.
                    const float rad = g->Rotation() * 3.14159265f / 180;
                    const float raise = h * info.overlayRaise;
                    const float ix = c.x - std::sin(rad) * raise, iy = c.y - std::cos(rad) * raise;
                    if (const Region* ic = Picture(icon.name, iw, ih))
                        Copy(*ic, SDL_FRect{ix - iw / 2, iy - ih / 2, iw, ih}, tint, angle);
                }
            } else if (!sr->sprite.Empty()) {
                if (angle == 0 && FillFlat(sr->sprite.name, dst, Tinted(sr->color, r->alpha))) continue;
                // Boards and panels placed in the world keep round corners however they are
                // stretched: corners scale with the shorter side.
                const PictureInfo info = Pictures::Info(sr->sprite.name);
                if (angle == 0 && !sr->flipX && info.border > 0) {
                    const float k = std::min(w / static_cast<float>(info.baseWidth),
                                             h / static_cast<float>(info.baseHeight));
                    DrawSliced(sr->sprite.name, dst, Tinted(sr->color, r->alpha), k);
                    continue;
                }
                if (const Region* reg = Picture(sr->sprite.name, w, h))
                    Copy(*reg, dst, Tinted(sr->color, r->alpha), angle, sr->flipX);
            }
        } else if (auto* tr = dynamic_cast<TextRenderer*>(r)) {
            // Made at the unscaled size; a scale (a popping number) only stretches the copy.
            float scale = std::abs(g->LossyScale().y);
            if (scale < 0.01f) continue;
            if (std::abs(scale - 1) < 0.01f) scale = 1;
            const int px = static_cast<int>(std::lround(tr->fontSize * ppu));
            const TextTexture* t = TextTex(tr->text, px, tr->bold, 0, static_cast<int>(tr->align), tr->color);
            if (!t) continue;
            const Vector2 c = toScreen(g->Position());
            const float w = static_cast<float>(t->w) * scale, h = static_cast<float>(t->h) * scale;
            const float x = tr->align == TextAlign::Left     ? c.x
                            : tr->align == TextAlign::Center ? c.x - w / 2
                                                             : c.x - w;
            // World labels sit on busy backgrounds: a soft dark outline keeps them readable.
            const Color outline{0.25f, 0.15f, 0.1f, 0.8f};
            const TextTexture* o = TextTex(tr->text, px, tr->bold, 0, static_cast<int>(tr->align), outline);
            DrawText(*t, o, x, c.y - h / 2, tr->color.a * r->alpha, outline.a, scale);
        } else if (auto* pe = dynamic_cast<ParticleEmitter*>(r)) {
            if (pe->Particles().empty() || pe->sprite.Empty()) continue;
            const float typical = pe->startSize * ppu;
            const Region* reg = Picture(pe->sprite.name, typical, typical);
            if (!reg) continue;
            for (const auto& p : pe->Particles()) {
                const float s = pe->SizeOf(p) * ppu;
                if (s < 0.5f) continue;
                const Vector2 c = toScreen(p.position);
                Copy(*reg, SDL_FRect{c.x - s / 2, c.y - s / 2, s, s},
                     Color{pe->color.r, pe->color.g, pe->color.b, pe->AlphaOf(p)}, -p.rotation);
            }
        }
    }
}

void SdlBackend::Impl::DrawInterface(World&) {
    for (Canvas* c : UiSystem::Canvases()) {
        if (!c->IsActiveAndEnabled()) continue;
        DrawUiNode(*c->gameObject(), 1);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
}

void SdlBackend::Impl::DrawUiNode(const GameObject& g, float parentAlpha) {
    if (!g.ActiveInHierarchy()) return;
    float alpha = parentAlpha;
    if (auto* cg = g.GetComponent<CanvasGroup>()) alpha *= cg->alpha;
    if (alpha <= 0.001f) return;
    auto* rt = g.GetComponent<RectTransform>();
    SDL_Rect prevClip{};
    const bool hadClip = SDL_RenderIsClipEnabled(renderer);
    if (hadClip) SDL_RenderGetClipRect(renderer, &prevClip);
    bool clipped = false;
    if (rt) {
        const Rect sr = rt->GetScreenRect();
        const SDL_FRect d{sr.x, static_cast<float>(outH) - sr.y - sr.height, sr.width, sr.height};
        Canvas* canvas = rt->GetCanvas();
        const float k = canvas ? canvas->ScaleFactor() : 1;
        for (Graphic* gr : g.GetComponents<Graphic>()) {
            if (!gr->Enabled()) continue;
            const Color col{gr->color.r, gr->color.g, gr->color.b, gr->color.a * alpha};
            if (auto* im = dynamic_cast<Image*>(gr)) {
                if (im->sprite.Empty()) {
                    // A plain coloured box.
                    FillColour(Color::White(), d, col);
                    continue;
                }
                if (im->type == ImageType::Sliced) {
                    DrawSliced(im->sprite.name, d, col, k);
                } else if (im->type == ImageType::Filled) {
                    // Filled left to right: the picture is cut, not squeezed.
                    const float f = std::clamp(im->fillAmount, 0.0f, 1.0f);
                    const Region* reg =
                        Picture(im->sprite.name, d.w, d.h, Pictures::Info(im->sprite.name).border ? k : 0);
                    if (reg && f > 0) {
                        if (reg->border > 0) {
                            CopySliced(*reg, SDL_FRect{d.x, d.y, std::max(d.h, d.w * f), d.h}, col);
                        } else {
                            SDL_Rect s = reg->rect;
                            s.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(s.w) * f)));
                            Copy(*reg, SDL_FRect{d.x, d.y, d.w * f, d.h}, col, 0, false, &s);
                        }
                    }
                } else {
                    SDL_FRect dd = d;
                    if (im->preserveAspect && im->sprite.name.rfind("emoji:", 0) == 0) {
                        const float s = std::min(d.w, d.h);
                        dd = {d.x + (d.w - s) / 2, d.y + (d.h - s) / 2, s, s};
                    } else if (im->preserveAspect) {
                        const PictureInfo info = Pictures::Info(im->sprite.name);
                        const float ar =
                            static_cast<float>(info.baseWidth) / static_cast<float>(info.baseHeight);
                        const float w = std::min(d.w, d.h * ar), h = w / ar;
                        dd = {d.x + (d.w - w) / 2, d.y + (d.h - h) / 2, w, h};
                    }
                    if (FillFlat(im->sprite.name, dd, col)) continue;
                    if (const Region* reg = Picture(im->sprite.name, dd.w, dd.h)) Copy(*reg, dd, col);
                }
            } else if (auto* tx = dynamic_cast<Platform::Text*>(gr)) {
                const Rect raw = rt->GetRect();
                float drawScale = raw.height > 0 ? sr.height / (raw.height * k) : 1;
                // The label is made at its unscaled size and scaled while it is drawn scaled (a
                // popup's pop-in), so an animation does not make a new texture every frame.
                if (!(drawScale > 0.01f)) continue;
                if (std::abs(drawScale - 1) < 0.01f) drawScale = 1;
                const int ipx = static_cast<int>(std::lround(static_cast<float>(tx->fontSize) * k));
                const int wrapW = tx->wrap ? static_cast<int>(std::floor(d.w / drawScale)) : 0;
                const int a = static_cast<int>(tx->alignment);
                const int col3 = a % 3, row3 = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
                const TextTexture* t = TextTex(tx->text, ipx, tx->bold, wrapW, col3, tx->color);
                if (!t) continue;
                const float tw = static_cast<float>(t->w) * drawScale,
                            th = static_cast<float>(t->h) * drawScale;
                const float x = col3 == 0 ? d.x : col3 == 1 ? d.x + (d.w - tw) / 2 : d.x + d.w - tw;
                const float y = row3 == 0 ? d.y : row3 == 1 ? d.y + (d.h - th) / 2 : d.y + d.h - th;
                const TextTexture* o = tx->outlineColor.a > 0.01f
                                           ? TextTex(tx->text, ipx, tx->bold, wrapW, col3, tx->outlineColor)
                                           : nullptr;
                DrawText(*t, o, x, y, col.a, tx->outlineColor.a, drawScale);
            }
        }
        if (g.GetComponent<Mask>()) {
            SDL_Rect m{static_cast<int>(std::floor(d.x)), static_cast<int>(std::floor(d.y)),
                       static_cast<int>(std::ceil(d.w)), static_cast<int>(std::ceil(d.h))};
            if (hadClip) SDL_IntersectRect(&m, &prevClip, &m);
            SDL_RenderSetClipRect(renderer, &m);
            clipped = true;
        }
    }
    for (auto& ch : g.Children()) DrawUiNode(*ch, alpha);
    if (clipped) SDL_RenderSetClipRect(renderer, hadClip ? &prevClip : nullptr);
}

// ---------------------------------------------------------------- SdlBackend
SdlBackend::SdlBackend(SdlBackendOptions options)
    : _options(std::move(options)), _impl(std::make_unique<Impl>()) {}
SdlBackend::~SdlBackend() {
    Shutdown();
}

bool SdlBackend::Init(const AppOptions&) {
    Impl& m = *_impl;
    if (m.renderer) return true;
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        Log::Error("Cannot start the display: {0}", SDL_GetError());
        return false;
    }
    // Fit the portrait window into the usable part of the display.
    int w = _options.logicalWidth, h = _options.logicalHeight;
    SDL_Rect usable{};
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const bool virtualDisplay = driver == "offscreen" || driver == "dummy";
    if (!virtualDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 200 &&
        usable.h < h + 40) {
        const float k = static_cast<float>(usable.h - 60) / static_cast<float>(h);
        w = static_cast<int>(static_cast<float>(w) * k);
        h = static_cast<int>(static_cast<float>(h) * k);
    }
    m.window = SDL_CreateWindow(_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m.window) {
        Log::Error("Cannot open a window: {0}", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(m.window, 180, 320);
    if (const Bitmap icon = _options.icon.empty() ? Bitmap{} : Pictures::Draw(_options.icon, 64, 64);
        !icon.Empty())
        if (SDL_Surface* surface = ImageToSurface(icon)) {
            SDL_SetWindowIcon(m.window, surface);
            SDL_FreeSurface(surface);
        }
    const Uint32 vs = _options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_ACCELERATED | vs);
    if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
    if (!m.renderer) {
        Log::Error("Cannot draw: {0}", SDL_GetError());
        SDL_DestroyWindow(m.window);
        m.window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m.renderer, &info);
    m.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_BLEND);
    m.atlas = std::make_unique<Atlas>(m.renderer);
    m.ttf = TTF_Init() == 0;
    if (!m.ttf) Log::Warning("No text: {0}", TTF_GetError());
    m.img = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    if (_options.audio)
        if (auto audio = OpenSdlAudio()) Audio::SetBackend(std::move(audio));
    Application::SetUrlOpener([](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0) Log::Warning("Cannot open {0}: {1}", url, SDL_GetError());
    });
    SDL_GetRendererOutputSize(m.renderer, &m.outW, &m.outH);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(m.window, &ww, &wh);
    m.pointScaleX = ww > 0 ? static_cast<float>(m.outW) / static_cast<float>(ww) : 1;
    m.pointScaleY = wh > 0 ? static_cast<float>(m.outH) / static_cast<float>(wh) : 1;
    Camera::SetScreenSize(m.outW, m.outH);
    Log::Info("Display: {0}x{1} pixels, {2} renderer{3}", m.outW, m.outH, info.name,
              m.vsync ? ", vsync" : "");
    return true;
}

void SdlBackend::PollEvents(std::vector<AppEvent>& events) {
    Impl& m = *_impl;
    if (!m.renderer) return;
    auto pointer = [&](float wx, float wy) {
        return Vector2{wx * m.pointScaleX, static_cast<float>(m.outH) - wy * m.pointScaleY};
    };
    auto key = [](SDL_Keycode k, Key& out) {
        switch (k) {
            case SDLK_ESCAPE:
            case SDLK_AC_BACK:
                out = Key::Back;
                return true;
            case SDLK_SPACE:
                out = Key::Space;
                return true;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                out = Key::Enter;
                return true;
            case SDLK_LEFT:
                out = Key::Left;
                return true;
            case SDLK_RIGHT:
                out = Key::Right;
                return true;
            case SDLK_UP:
                out = Key::Up;
                return true;
            case SDLK_DOWN:
                out = Key::Down;
                return true;
            case SDLK_F1:
                out = Key::F1;
                return true;
            case SDLK_F2:
                out = Key::F2;
                return true;
            default:
                return false;
        }
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                events.push_back(AppEvent::CloseRequested);
                break;
            case SDL_RENDER_DEVICE_RESET:
            case SDL_RENDER_TARGETS_RESET:
                // The drawing device lost its textures (driver reset, a phone's context loss):
                // every picture and label is made again as it is drawn.
                m.atlas->Clear();
                m.exactSizes.clear();
                for (auto& [k, t] : m.texts) SDL_DestroyTexture(t.texture);
                m.texts.clear();
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                events.push_back(AppEvent::Minimized);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                events.push_back(AppEvent::Restored);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        events.push_back(AppEvent::FocusLost);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        events.push_back(AppEvent::FocusGained);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        events.push_back(AppEvent::Minimized);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        events.push_back(AppEvent::Restored);
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        events.push_back(AppEvent::CloseRequested);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        SDL_GetRendererOutputSize(m.renderer, &m.outW, &m.outH);
                        int ww = 0, wh = 0;
                        SDL_GetWindowSize(m.window, &ww, &wh);
                        m.pointScaleX = ww > 0 ? static_cast<float>(m.outW) / static_cast<float>(ww) : 1;
                        m.pointScaleY = wh > 0 ? static_cast<float>(m.outH) / static_cast<float>(wh) : 1;
                        Camera::SetScreenSize(m.outW, m.outH);
                        break;
                    }
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                m.pointerDown = true;
                Input::QueuePointerDown(
                    pointer(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Input::QueuePointerMove(
                    pointer(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                    !m.pointerDown)
                    break;
                m.pointerDown = false;
                Input::QueuePointerUp(
                    pointer(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_FINGERDOWN:
                // One pointer: a second finger is ignored while the first is down.
                if (m.fingerActive) break;
                m.fingerActive = true;
                m.finger = e.tfinger.fingerId;
                Input::QueuePointerDown({e.tfinger.x * static_cast<float>(m.outW),
                                         (1 - e.tfinger.y) * static_cast<float>(m.outH)});
                break;
            case SDL_FINGERMOTION:
                if (!m.fingerActive || e.tfinger.fingerId != m.finger) break;
                Input::QueuePointerMove({e.tfinger.x * static_cast<float>(m.outW),
                                         (1 - e.tfinger.y) * static_cast<float>(m.outH)});
                break;
            case SDL_FINGERUP:
                if (!m.fingerActive || e.tfinger.fingerId != m.finger) break;
                m.fingerActive = false;
                Input::QueuePointerUp({e.tfinger.x * static_cast<float>(m.outW),
                                       (1 - e.tfinger.y) * static_cast<float>(m.outH)});
                break;
            case SDL_KEYDOWN: {
                Key k{};
                if (!e.key.repeat && key(e.key.keysym.sym, k)) Input::QueueKeyDown(k);
                break;
            }
            case SDL_KEYUP: {
                Key k{};
                if (key(e.key.keysym.sym, k)) Input::QueueKeyUp(k);
                break;
            }
            default:
                break;
        }
    }
}

void SdlBackend::Render(World& world) {
    Impl& m = *_impl;
    if (!m.renderer) return;
    ++m.frame;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m.renderer, &w, &h);
    if (w != m.outW || h != m.outH) {
        m.outW = w;
        m.outH = h;
        Camera::SetScreenSize(w, h);
    }
    // A long session sees pictures at many sizes (every level fits its board differently);
    // past a few pages start the atlas afresh rather than grow without end.
    if (m.atlas->PageCount() > kAtlasMaxPages || m.atlas->OwnTextureCount() > 64) {
        m.atlas->Clear();
        m.exactSizes.clear();
        Log::Info("Picture atlas renewed");
    }
    m.DrawWorld(world);
    m.DrawInterface(world);
    m.TrimTextCache();
}

bool SdlBackend::SaveScreenshot(const std::string& file) {
    Impl& m = *_impl;
    if (!m.renderer) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, m.outW, m.outH, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0;
    if (ok) {
        // The picture is opaque; some drivers leave the alpha of the back buffer undefined.
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        auto* px = static_cast<std::uint8_t*>(s->pixels);
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) px[static_cast<std::ptrdiff_t>(y) * s->pitch + 4 * x + 3] = 255;
        ok = IMG_SavePNG(s, file.c_str()) == 0;
    }
    if (ok)
        Log::Info("Screenshot saved: {0}", file);
    else
        Log::Error("Screenshot failed: {0} ({1})", file, SDL_GetError());
    SDL_FreeSurface(s);
    return ok;
}

std::uint32_t SdlBackend::ReadPixel(int x, int y) const {
    const Impl& m = *_impl;
    if (!m.renderer) return 0;
    std::uint8_t p[4] = {0, 0, 0, 0};
    SDL_Rect r{x, y, 1, 1};
    if (SDL_RenderReadPixels(m.renderer, &r, SDL_PIXELFORMAT_RGBA32, p, 4) != 0) return 0;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | 0xFF;
}

std::string SdlBackend::RendererName() const {
    if (!_impl->renderer) return {};
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(_impl->renderer, &info);
    return info.name ? info.name : "";
}

int SdlBackend::TextTexturesMade() const {
    return _impl->textMade;
}
int SdlBackend::AtlasPages() const {
    return _impl->atlas ? _impl->atlas->PageCount() : 0;
}

void SdlBackend::Present() {
    Impl& m = *_impl;
    if (!m.renderer) return;
    SDL_RenderPresent(m.renderer);
    if (!m.vsync) return;
    constexpr int kSample = 30;
    if (m.presents == 0) m.firstPresent = Now();
    if (++m.presents == kSample + 1) {
        const double interval = (Now() - m.firstPresent) / kSample;
        if (interval < 1.0 / 90) {
            m.vsync = false;
            Log::Info("The display does not wait for vsync; frames are paced by the game");
        }
    }
}
bool SdlBackend::VSynced() const {
    return _impl->vsync;
}
double SdlBackend::Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}
void SdlBackend::Sleep(double seconds) {
    if (seconds > 0) SDL_Delay(static_cast<Uint32>(seconds * 1000));
}

void SdlBackend::Shutdown() {
    Impl& m = *_impl;
    if (!m.window && !m.renderer) return;
    // Sounds go first: their backend belongs to this window's SDL session.
    if (_options.audio && !Audio::Null()) Audio::SetBackend(nullptr);
    Application::SetUrlOpener(nullptr);
    for (auto& [k, t] : m.texts) SDL_DestroyTexture(t.texture);
    m.texts.clear();
    m.atlas.reset();
    m.fonts.Close();
    if (m.ttf) TTF_Quit();
    if (m.img) IMG_Quit();
    SDL_DestroyRenderer(m.renderer);
    SDL_DestroyWindow(m.window);
    m.renderer = nullptr;
    m.window = nullptr;
    SDL_Quit();
}

}  // namespace Platform
