#pragma once
// The game's pictures drawn in code: anti-aliased shapes from distance functions into plain RGBA
// pixels (straight alpha). No SDL here so the pictures can be checked on their own.
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::SdlArt {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Image {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;  // row-major, top row first
    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
    Pixel& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Pixel& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool Empty() const { return pixels.empty(); }
};

// Border (in pixels of the image made at `baseSize`) kept unscaled when a picture is drawn
// nine-sliced; 0 for pictures that only stretch.
struct SpriteInfo {
    bool known = false;
    int baseWidth = 128, baseHeight = 128;  // size it is designed at
    int border = 0;                         // nine-slice border at the base size
    bool fullScreen = false;                // backgrounds: made at the screen's size
};
SpriteInfo Info(const std::string& name);

// Where a tile's icon goes on the "tile" picture: the centre of its top face, as a fraction of
// the tile's height above the picture's centre, and the icon's size as a fraction of the tile.
inline constexpr float kTileFaceRaise = 0.045f;
inline constexpr float kTileIconSize = 0.64f;

// Makes a picture by name at the given size; an empty image for an unknown name.
Image Draw(const std::string& name, int width, int height);

// A nine-slice picture at its final size: corners copied 1:1 (shrunk only when the box is smaller
// than two corners), edges and centre stretched.
Image NineSlice(const Image& src, int border, int width, int height);

// Area-averaging downscale (and bilinear upscale), for emoji strikes and text.
Image Resample(const Image& src, int width, int height);

}  // namespace Platform::SdlArt
