#include "platform/sdl/sdl_atlas.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cache_file.h"
#include "platform/log.h"
#include "platform/perf_counters.h"
#include "platform/sdl/sdl_backend_impl.h"

namespace Platform::Sdl {

// Takes ownership of s: it is freed even when the conversion fails and null comes back.
SDL_Surface* ToRgba(SDL_Surface* s) {
    if (!s) return nullptr;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return c;
}

// Needs a non-null surface already in RGBA32, four bytes a pixel in r, g, b, a order, which is
// what ToRgba gives. The surface stays the caller's to free.
Bitmap SurfaceToImage(SDL_Surface* s) {
    Bitmap img(s->w, s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, since SDL may pad a row beyond width * 4 bytes.
        const auto* row =
            static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            img.At(x, y) = {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
    SDL_UnlockSurface(s);
    return img;
}

bool SavePng(const Bitmap& img, const std::string& file, std::string& error) {
    if (img.Empty()) {
        error = "an empty picture";
        return false;
    }
    SDL_Surface* s = ImageToSurface(img);
    const bool ok = s && IMG_SavePNG(s, file.c_str()) == 0;
    if (!ok) error = SDL_GetError();
    if (s) SDL_FreeSurface(s);
    return ok;
}

// The caller frees the result; null when SDL cannot create the surface.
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

Atlas::~Atlas() {
    for (auto& p : _pages) SDL_DestroyTexture(p.texture);
    for (auto& [k, t] : _own) SDL_DestroyTexture(t);
}

void Atlas::Upload(SDL_Texture* texture, const Bitmap& img, const SDL_Rect& at) {
    // Textures are in the renderer's own 32-bit layout so copies need no channel shuffling. The
    // picture goes over a band of rows at a time: a background is a screen of pixels, and a
    // converted copy of all of it would be one more screen in memory while it is made.
    constexpr int kBand = 64;
    std::vector<std::uint32_t> bytes(static_cast<std::size_t>(img.width) * std::min(kBand, img.height));
    for (int y0 = 0; y0 < img.height; y0 += kBand) {
        const int rows = std::min(kBand, img.height - y0);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < img.width; ++x) {
                const Pixel& p = img.At(x, y0 + y);
                bytes[static_cast<std::size_t>(y) * img.width + x] =
                    (std::uint32_t{p.a} << 24) | (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b;
            }
        const SDL_Rect band{at.x, at.y + y0, img.width, rows};
        SDL_UpdateTexture(texture, &band, bytes.data(), img.width * 4);
    }
    PerfCounters::CountTextureUpload();
}

const Region* Atlas::Add(const std::string& key, const Bitmap& img, int border, bool keepPixels) {
    if (img.Empty()) return nullptr;
    Region reg;
    reg.border = border;
    if (img.width > kAtlasMaxItem || img.height > kAtlasMaxItem) {
        reg.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                        img.width, img.height);
        if (!reg.texture) return nullptr;
        Upload(reg.texture, img, {0, 0, img.width, img.height});
        // Opaque pictures (backgrounds) are copied without blending: much cheaper.
        const bool opaque =
            std::all_of(img.pixels.begin(), img.pixels.end(), [](const Pixel& p) { return p.a == 255; });
        SDL_SetTextureBlendMode(reg.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        reg.opaque = opaque;
        reg.rect = {0, 0, img.width, img.height};
        if (auto old = _own.find(key); old != _own.end()) SDL_DestroyTexture(old->second);
        _own[key] = reg.texture;
        reg.key = key;
        Region& placed = _entries[key] = reg;
        Used(placed);
        return &placed;
    }
    Page* page = Place(img.width, img.height, reg.rect);
    if (!page) return nullptr;
    reg.texture = page->texture;
    Upload(page->texture, img, reg.rect);
    reg.inAtlas = true;
    reg.key = key;
    if (keepPixels) _images[key] = img;
    Region& placed = _entries[key] = reg;
    Used(placed);
    return &placed;
}

const Region* Atlas::Tinted(const Region& base, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "#%02x%02x%02x", r, g, b);
    const std::string key = base.key + suffix;
    if (const Region* found = Find(key)) return found;
    auto src = _images.find(base.key);
    if (src == _images.end()) return nullptr;
    // Tints already made return above without counting; from the thirteenth new colour on, the
    // answer is null.
    if (++_tints[base.key] > 12) return nullptr;
    // Works on a copy so the stored picture stays untinted for the next colour.
    Bitmap img = src->second;
    for (auto& p : img.pixels) {
        // 255 leaves a channel as it is; 200 tinted by 128 gives 100. Alpha is not touched.
        p.r = static_cast<std::uint8_t>(p.r * r / 255);
        p.g = static_cast<std::uint8_t>(p.g * g / 255);
        p.b = static_cast<std::uint8_t>(p.b * b / 255);
    }
    return Add(key, img, base.border);
}

const Region* Atlas::Turned(const Region& base, int degrees, bool flipX) {
    const std::string key = base.key + "~" + std::to_string(degrees) + (flipX ? "m" : "");
    if (const Region* found = Find(key)) return found;
    auto src = _images.find(base.key);
    if (src == _images.end()) return nullptr;
    // Pets tilt through a few degrees each way; sparkles spin through many, and past this many
    // turns of one picture it is cheaper to let the renderer turn it than to keep them all.
    if (++_turns[base.key] > 40) return nullptr;
    const Bitmap img = Platform::Turned(src->second, degrees, flipX);
    if (img.width > kAtlasMaxItem || img.height > kAtlasMaxItem) return nullptr;
    // Walking pets at several sizes each turn through eight angles; the turned pictures share
    // one budget, and past it the renderer turns the rest as before.
    const std::size_t bytes = img.pixels.size() * sizeof(Pixel);
    if (_turnedBytes + bytes > kTurnedBudget) return nullptr;
    _turnedBytes += bytes;
    return Add(key, img, 0, false);
}

void Atlas::DropOwnUnusedSince(long long frame, std::vector<const Region*>& dropped) {
    for (auto it = _own.begin(); it != _own.end();) {
        auto entry = _entries.find(it->first);
        if (entry != _entries.end() && entry->second.lastUsed >= frame) {
            ++it;
            continue;
        }
        SDL_DestroyTexture(it->second);
        if (entry != _entries.end()) {
            dropped.push_back(&entry->second);
            _entries.erase(entry);
        }
        it = _own.erase(it);
    }
}

void Atlas::Clear() {
    for (auto& p : _pages) SDL_DestroyTexture(p.texture);
    for (auto& [k, t] : _own) SDL_DestroyTexture(t);
    _pages.clear();
    _own.clear();
    _entries.clear();
    _images.clear();
    _tints.clear();
    _turns.clear();
    _turnedBytes = 0;
}

Atlas::Page* Atlas::Place(int w, int h, SDL_Rect& out) {
    for (auto& p : _pages)
        if (Fit(p, w, h, out)) return &p;
    SDL_Texture* t = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       kAtlasSize, kAtlasSize);
    if (!t) {
        Log::Error("Atlas page failed: {0}", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Clear the page so padding between pictures is transparent, a band of rows at a time so
    // the cleared pixels need no page-sized buffer.
    constexpr int kBand = 64;
    const std::vector<std::uint8_t> zero(static_cast<std::size_t>(kAtlasSize) * kBand * 4, 0);
    for (int y = 0; y < kAtlasSize; y += kBand) {
        const SDL_Rect band{0, y, kAtlasSize, std::min(kBand, kAtlasSize - y)};
        SDL_UpdateTexture(t, &band, zero.data(), kAtlasSize * 4);
    }
    PerfCounters::CountTextureUpload();
    _pages.push_back({t, {}, 0});
    return Fit(_pages.back(), w, h, out) ? &_pages.back() : nullptr;
}

bool Atlas::Fit(Page& p, int w, int h, SDL_Rect& out) {
    const int pw = w + kAtlasPad, ph = h + kAtlasPad;
    if (pw > kAtlasSize || ph > kAtlasSize) return false;
    // The lowest shelf that takes the picture, so a small one does not open a row of its own
    // under a tall one; a page that cannot take it is left as it was, for the pictures to come.
    Shelf* best = nullptr;
    for (Shelf& shelf : p.shelves)
        if (shelf.h >= ph && shelf.x + pw <= kAtlasSize && (!best || shelf.h < best->h)) best = &shelf;
    // The last shelf grows for a taller picture while the room below it is free.
    if (!best && !p.shelves.empty()) {
        Shelf& last = p.shelves.back();
        if (last.x + pw <= kAtlasSize && last.y + ph <= kAtlasSize) {
            last.h = ph;
            p.bottom = last.y + ph;
            best = &last;
        }
    }
    // A shelf far taller than the picture would leave the room under it empty: a new row, while
    // the page has room for one.
    if ((!best || best->h > ph + ph / 2) && p.bottom + ph <= kAtlasSize) {
        p.shelves.push_back({p.bottom, ph, 0});
        p.bottom += ph;
        best = &p.shelves.back();
    }
    if (!best) return false;
    out = {best->x + 1, best->y + 1, w, h};
    best->x += pw;
    return true;
}

}  // namespace Platform::Sdl

namespace Platform {

using namespace Sdl;

const Region* SdlBackend::Impl::Picture(const std::string& name, float drawW, float drawH, float sliceScale) {
    if (name.rfind("emoji:", 0) == 0) return Emoji(name.substr(6), std::max(drawW, drawH));
    const auto kept = [this](const std::string& k) { return atlas->Find(k) != nullptr; };
    const std::optional<PictureSizes::Choice> size =
        sizes.For(name, drawW, drawH, sliceScale, outW, outH, kept);
    if (!size) return nullptr;
    const PictureInfo& info = size->info;
    const std::string& key = size->key;
    const int w = size->w, h = size->h, border = size->border;
    if (const Region* r = atlas->Find(key)) return r;
    // A background is the slowest picture to paint (every pixel of the screen, hills and
    // flowers) and is the same at every start at one window size: it is kept in the cache folder.
    if (info.fullScreen && Pictures::Provider())
        return atlas->Add(key, CachedPicture(*Pictures::Provider(), name, w, h, CacheFolder::Path()), border);
    return atlas->Add(key, Pictures::Draw(name, w, h), border);
}

const Region* SdlBackend::Impl::Emoji(const std::string& utf8, float drawPx) {
    const PictureSizes::Choice size =
        sizes.Emoji(utf8, drawPx, [this](const std::string& k) { return atlas->Find(k) != nullptr; });
    const int px = size.w;
    const std::string& key = size.key;
    if (const Region* r = atlas->Find(key)) return r;
    TTF_Font* f = fonts.Get(Fonts::Emoji, false, 0);
    if (!f || utf8.empty()) return nullptr;
    SDL_Surface* s = ToRgba(TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255}));
    fonts.EmojiDrawn();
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

}  // namespace Platform
