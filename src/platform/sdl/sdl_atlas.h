#pragma once
// Pictures on the drawing device: shelf-packed atlas pages that hold every picture at the size
// it is drawn (large ones get a texture of their own), tinted copies made once, and the
// conversions between SDL surfaces and bitmaps.
#include <SDL.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/pictures.h"

namespace Platform::Sdl {

// A level's pictures (tiles, icons, buttons, panels, the emoji of its board) fill about 4.5 MB;
// shelf-packed they took three quarters of one 2048-pixel page (16 MB). Pages of 1024 (4 MB)
// are added as pictures come, so the atlas holds about what is drawn.
inline constexpr int kAtlasSize = 1024;
inline constexpr int kAtlasPad = 2;
// Pictures larger than this get their own texture instead of atlas space.
inline constexpr int kAtlasMaxItem = 512;
// Past this many pages (32 MB) the atlas starts afresh.
inline constexpr int kAtlasMaxPages = 8;
// Turned copies of pictures take at most this much of the pages (a page and a half).
inline constexpr std::size_t kTurnedBudget = std::size_t{6} << 20;

// Takes the surface and gives it back as 32-bit RGBA (null stays null).
SDL_Surface* ToRgba(SDL_Surface* s);
Bitmap SurfaceToImage(SDL_Surface* s);
SDL_Surface* ImageToSurface(const Bitmap& img);
// Writes the bitmap as a PNG file with its alpha; needs no display. False (with `error`) when it
// cannot.
bool SavePng(const Bitmap& img, const std::string& file, std::string& error);

// A picture placed somewhere: an atlas page region or a texture of its own.
struct Region {
    SDL_Texture* texture = nullptr;
    SDL_Rect rect{};
    int border = 0;  // nine-slice border in this region's pixels
    bool opaque = false;
    bool inAtlas = false;
    std::string key;
    mutable long long lastUsed = 0;  // the frame it was last looked up or made in
};

// Shelf-packed atlas pages. Every picture goes in once, at the size it is drawn.
class Atlas {
  public:
    explicit Atlas(SDL_Renderer* r) : _renderer(r) {}
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    const Region* Find(const std::string& key) const {
        auto it = _entries.find(key);
        if (it == _entries.end()) return nullptr;
        Used(it->second);
        return &it->second;
    }
    // The frame that lookups and new pictures count as their use.
    void SetFrame(long long frame) { _frame = frame; }
    // While set, the keys of the pictures with a texture of their own that are looked up or made
    // are added to `keys` (what a cached layer holds).
    void Record(std::vector<std::string>* keys) { _recording = keys; }
    // Counts these pictures as used in this frame.
    void Touch(const std::vector<std::string>& keys) const {
        for (const std::string& k : keys) Find(k);
    }
    // Pictures with a texture of their own (backgrounds, panels, large pictures) not used since
    // `frame` go; the regions they had are added to `dropped`.
    void DropOwnUnusedSince(long long frame, std::vector<const Region*>& dropped);
    // keepPixels: the pixels stay at hand for tints, slices and turns of the picture; a turned
    // copy is made from its upright picture and keeps none.
    const Region* Add(const std::string& key, const Bitmap& img, int border, bool keepPixels = true);
    const Bitmap* ImageOf(const std::string& key) const {
        auto it = _images.find(key);
        return it == _images.end() ? nullptr : &it->second;
    }
    // The picture multiplied by a colour, made once: drawing it needs no colour modulation,
    // which the software renderer does slowly. Null when too many tints of it exist already.
    const Region* Tinted(const Region& base, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // The picture turned clockwise by whole degrees (mirrored first when flipX), made once: the
    // software renderer would make a turned copy at every turned draw. Null when too many turns
    // of it exist already (a picture spun through every angle) or it is not in the atlas.
    const Region* Turned(const Region& base, int degrees, bool flipX);
    int PageCount() const { return static_cast<int>(_pages.size()); }
    std::size_t OwnTextureCount() const { return _own.size(); }
    // Drops every picture; they are made again as they are drawn.
    void Clear();

  private:
    void Used(const Region& r) const {
        r.lastUsed = _frame;
        if (_recording && !r.inAtlas) _recording->push_back(r.key);
    }
    // A row of pictures across a page: its top, its height and how far it is filled.
    struct Shelf {
        int y = 0, h = 0, x = 0;
    };
    struct Page {
        SDL_Texture* texture;
        std::vector<Shelf> shelves;
        int bottom = 0;  // below the last shelf nothing is placed yet
    };
    void Upload(SDL_Texture* texture, const Bitmap& img, const SDL_Rect& at);
    Page* Place(int w, int h, SDL_Rect& out);
    static bool Fit(Page& p, int w, int h, SDL_Rect& out);
    SDL_Renderer* _renderer;
    std::vector<Page> _pages;
    std::unordered_map<std::string, Region> _entries;
    std::unordered_map<std::string, SDL_Texture*> _own;
    std::unordered_map<std::string, Bitmap> _images;  // atlas pictures, for tinting
    std::unordered_map<std::string, int> _tints;
    std::unordered_map<std::string, int> _turns;
    std::size_t _turnedBytes = 0;
    long long _frame = 0;
    std::vector<std::string>* _recording = nullptr;
};

}  // namespace Platform::Sdl
