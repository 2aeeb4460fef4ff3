/*
 * Turns label strings into textures and measures them for layout. TextTex wraps the text,
 * RenderLine draws each line, Runs cuts a line into stretches of one face, and Fonts picks and
 * opens the faces. Measuring goes through the same Runs and the same emoji scaling as drawing, so
 * the two have to change together or text will not fit the space measured for it. Fonts, layouts
 * and finished textures are each cached, and TrimTextCache drops textures that have gone unused.
 */
#include "platform/sdl/sdl_text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/perf_counters.h"
#include "platform/sdl/sdl_backend_impl.h"
#include "platform/text_layout.h"

namespace Platform {
namespace Sdl {
namespace {

// One rounded design for Latin, Turkish and Cyrillic alike, so no language is drawn in another
// face; the headless measurer's table is made from it (tools/font-metrics.cpp).
constexpr const char* kFontBold = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
constexpr const char* kFontRegular = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf";
constexpr const char* kFallbackBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kFallbackRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
// The colour emoji font only has one bitmap strike; this size selects it.
constexpr int kEmojiStrike = 109;
// The colour emoji font, the largest, is about 10 MB.
constexpr std::size_t kMaxFontBytes = 64u << 20;

// A variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Code points that are part of an emoji sequence but are not pictures themselves.
bool IsEmojiJoiner(std::uint32_t cp) {
    // Runs keeps these with the text before them, since a sequence cut at one of them would be
    // drawn as separate pieces.
    return cp == 0x200D || cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF) || cp == 0x20E3;
}

}  // namespace

// Every pointer Get has handed out is dead after this. It has to run before TTF_Quit, because
// closing a font needs the library still up. Failed loads sit in the map as null, hence the test.
void Fonts::Close() {
    for (auto& [k, f] : _fonts)
        if (f) TTF_CloseFont(f);
    _fonts.clear();
}

TTF_Font* Fonts::Get(Face face, bool bold, int px) {
    if (face == Emoji) px = kEmojiStrike;
    // One number per face, weight and size: bold Fallback at 24 gives (1 * 2 + 1) * 10000 + 24 =
    // 30024. Keys stay distinct only while px is below 10000.
    const int key = (static_cast<int>(face) * 2 + (bold ? 1 : 0)) * 10000 + px;
    if (auto it = _fonts.find(key); it != _fonts.end()) return it->second;
    std::string path;
    // TM_FONT stands in for both weights, so with it set bold and regular load the same file.
    if (face == Rounded) path = EnvOr("TM_FONT", bold ? kFontBold : kFontRegular);
    if (face == Fallback) path = bold ? kFallbackBold : kFallbackRegular;
    if (face == Emoji) path = EnvOr("TM_EMOJI_FONT", kEmojiFont);
    // The font library opens the file itself and would wait on a pipe named like a font.
    const FileRead check = Files::CheckFile(path, kMaxFontBytes);
    TTF_Font* f = check.Ok() ? TTF_OpenFont(path.c_str(), px) : nullptr;
    if (!f) {
        // Each size of a missing font fails on its own, so the warning is remembered by path and
        // logged once.
        static std::map<std::string, bool> warned;
        if (!warned[path])
            Log::Warning("Font missing: {0} ({1})", path, check.Ok() ? TTF_GetError() : check.error);
        warned[path] = true;
    }
    // A failure is stored as null too, so a missing font is not looked for on disk again at each
    // glyph. The map owns the font; callers must not close it.
    _fonts[key] = f;
    return f;
}

void Fonts::EmojiDrawn() {
    // With a limit of 8, the ninth call gets past this line and the count starts again from 0.
    if (++_emojiGlyphs <= kEmojiGlyphsKept) return;
    // Setting the size again is SDL_ttf's one way to empty a font's glyph cache.
    if (TTF_Font* f = Get(Emoji, false, 0)) TTF_SetFontSize(f, kEmojiStrike);
    _emojiGlyphs = 0;
}

Fonts::Face Fonts::FaceFor(std::uint32_t cp, bool bold, int px) {
    // ASCII skips the font lookups. Digits therefore stay in the rounded face even where an emoji
    // sequence begins with one.
    if (cp < 0x80) return Rounded;
    auto has = [&](Face f) {
        TTF_Font* font = Get(f, bold, px);
        return font && TTF_GlyphIsProvided32(font, cp);
    };
    const bool emojiRange = cp >= 0x1F000 || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF);
    // Tried ahead of the other faces because a text font may hold a plain one-colour version of
    // the same symbol. Outside these ranges the colour font comes last.
    if (emojiRange && has(Emoji)) return Emoji;
    if (has(Rounded)) return Rounded;
    if (has(Fallback)) return Fallback;
    if (has(Emoji)) return Emoji;
    return Rounded;
}

}  // namespace Sdl

using namespace Sdl;

// Cuts a line into the fewest stretches that keep one face each, in order: "Hi", an emoji and "!"
// make three runs when the colour font has the emoji.
std::vector<SdlBackend::Impl::Run> SdlBackend::Impl::Runs(const std::string& line, bool bold, int px) {
    std::vector<Run> runs;
    for (std::size_t i = 0; i < line.size();) {
        std::uint32_t cp = 0;
        const int len = DecodeUtf8(line, i, cp);
        Fonts::Face face =
            IsEmojiJoiner(cp) && !runs.empty() ? runs.back().face : fonts.FaceFor(cp, bold, px);
        // A real U+FFFD takes three bytes, so a length of 1 means a broken byte. It is replaced by
        // the full character, which keeps the text given to SDL_ttf valid, while i still moves on
        // by the one byte read.
        const std::string piece = cp == 0xFFFD && len == 1 ? std::string("\xEF\xBF\xBD")
                                                           : line.substr(i, static_cast<std::size_t>(len));
        if (runs.empty() || runs.back().face != face) runs.push_back({face, {}});
        runs.back().text += piece;
        i += static_cast<std::size_t>(len);
    }
    return runs;
}

int SdlBackend::Impl::RunWidth(const Run& r, bool bold, int px) {
    TTF_Font* f = fonts.Get(r.face, bold, px);
    // RenderLine skips a run without a font, so it takes no width here either.
    if (!f) return 0;
    int w = 0, h = 0;
    TTF_SizeUTF8(f, r.text.c_str(), &w, &h);
    // Emoji are measured at their single strike and scaled to the text. For a run 136 by 128 and
    // an EmojiHeight of 32, the width is 136 * 32 / 128 = 34. RenderLine does the same sum.
    if (r.face == Fonts::Emoji && h > 0) return w * EmojiHeight(px) / h;
    return w;
}

int SdlBackend::Impl::LineWidth(const std::string& line, bool bold, int px) {
    int w = 0;
    for (const Run& r : Runs(line, bold, px)) w += RunWidth(r, bold, px);
    return w;
}

float SdlBackend::Impl::FontMeasurer::LineWidth(const std::string& line, bool bold, int px) {
    return static_cast<float>(impl.LineWidth(line, bold, px));
}

float SdlBackend::Impl::FontMeasurer::LineSkip(bool bold, int px) {
    TTF_Font* main = impl.fonts.Get(Fonts::Rounded, bold, px);
    // TextTex falls back to px in the same way when the rounded face is missing, so measured and
    // drawn line spacing agree.
    return static_cast<float>(main ? TTF_FontLineSkip(main) : px);
}

// The reference points into fits and dies when a later call empties the map, so use it or copy it
// before fitting another label. Only the size of the box enters the key, so a label that merely
// moves keeps its layout.
const TextFit& SdlBackend::Impl::FitLabel(const Text& label, const RectTransform& box, float scale) {
    const Rect r = box.GetRect();
    // Everything that decides the layout, so a label that stays as it is is measured once.
    std::string key = label.text;
    for (int v :
         {label.fontSize, label.FitFloor(), static_cast<int>(label.bold), static_cast<int>(label.wrap),
          static_cast<int>(label.shrinkToFit), static_cast<int>(std::lround(r.width * scale * 4)),
          static_cast<int>(std::lround(r.height * scale * 4)), static_cast<int>(std::lround(scale * 1000))})
        key += '\x1F' + std::to_string(v);
    if (auto it = fits.find(key); it != fits.end()) return it->second;
    // Counters and timers make a new layout every second or so; old ones are dropped in a batch.
    if (fits.size() > 2000) fits.clear();
    return fits[key] = Platform::FitLabel(measurer, label, box, scale);
}

// Returns a new surface the caller must free, or null when neither text face opens. An empty line
// still gives a clear surface one pixel wide.
SDL_Surface* SdlBackend::Impl::RenderLine(const std::string& line, bool bold, int px, SDL_Color col) {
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
        if (r.face == Fonts::Emoji) fonts.EmojiDrawn();
        if (!s) continue;
        int y = 0;
        if (r.face == Fonts::Emoji) {
            const int eh = EmojiHeight(px), ew = s->w * eh / std::max(1, s->h);
            Bitmap scaled = Resample(SurfaceToImage(s), std::max(1, ew), eh);
            SDL_FreeSurface(s);
            s = ImageToSurface(scaled);
            y = (lineH - eh) / 2;
        } else {
            // With a main ascent of 20 and a run ascent of 18, the run starts 2 pixels down and
            // both stand on one baseline.
            y = ascent - TTF_FontAscent(f);  // share the baseline
        }
        if (!s) continue;
        parts.emplace_back(s, y);
        width += s->w;
    }
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, lineH), 32, SDL_PIXELFORMAT_RGBA32);
    // Clear pixels carry the text colour rather than black, so smoothing at the edges of a scaled
    // texture does not darken the letters.
    if (out) SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, col.r, col.g, col.b, 0));
    int x = 0;
    for (auto& [s, y] : parts) {
        if (out) {
            // Copies colour and alpha unchanged instead of mixing them with the fill.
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
const TextTexture* SdlBackend::Impl::TextTex(const std::string& text, int px, bool bold, int wrapWidth,
                                             int align, Color c) {
    if (text.empty() || px < 2 || !ttf) return nullptr;
    // Clamped before the key is built, so sizes 500 and 400 share one texture.
    px = std::min(px, 400);
    // Bytes 255, 128, 0 pack to 0xFF8000. Alpha is left out and the text is drawn opaque, so
    // labels differing only in alpha share a texture.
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
    for (const std::string& l : WrapText(measurer, text, bold, px, static_cast<float>(wrapWidth))) {
        SDL_Surface* s = RenderLine(l, bold, px, col);
        // A failed line is kept as null so that the index still gives each later line its row.
        lines.push_back(s);
        if (s) w = std::max(w, s->w);
    }
    // The last line needs its full height, not the skip: three lines with skip 30 and font height
    // 28 take 30 * 2 + 28 = 88.
    h = std::max(1, skip * static_cast<int>(lines.size() - 1) + (main ? TTF_FontHeight(main) : px));
    SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (block) SDL_FillRect(block, nullptr, SDL_MapRGBA(block->format, col.r, col.g, col.b, 0));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SDL_Surface* s = lines[i];
        if (!s) continue;
        if (block) {
            // In a block 200 wide, a line of 120 starts at 0, 40 or 80.
            const int x = align == 0 ? 0 : align == 1 ? (w - s->w) / 2 : w - s->w;
            SDL_Rect dst{x, static_cast<int>(i) * skip, s->w, s->h};
            SDL_BlitSurface(s, nullptr, block, &dst);
        }
        SDL_FreeSurface(s);
    }
    TextTexture t;
    if (block) {
        t.texture = SDL_CreateTextureFromSurface(renderer, block);
        PerfCounters::CountTextureUpload();
        t.w = block->w;
        t.h = block->h;
        SDL_FreeSurface(block);
    }
    // Nothing is cached on failure, so the next call tries again.
    if (!t.texture) return nullptr;
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    t.lastUsed = frame;
    ++textMade;
    // The cache owns the texture; the pointer is good until TrimTextCache drops the entry.
    return &(texts[key] = t);
}

void SdlBackend::Impl::TrimTextCache() {
    // Labels that change every frame (timers, counters) leave old textures behind.
    if (texts.size() < 300) return;
    for (auto it = texts.begin(); it != texts.end();) {
        // At frame 1000 an entry last used at 909 goes and one used at 910 stays. TextureText has
        // no destructor, so the texture is destroyed by hand before its entry is erased.
        if (frame - it->second.lastUsed > 90) {
            SDL_DestroyTexture(it->second.texture);
            it = texts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Platform
