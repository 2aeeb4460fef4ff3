#pragma once
// Pictures by name as plain RGBA pixels (straight alpha), and the provider that makes them. The
// game installs its provider at start; the SDL backend asks it for every picture it draws, at
// the size it is drawn. Nothing here knows which pictures exist.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace Platform {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Bitmap {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;  // row-major, top row first
    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
    Pixel& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Pixel& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool Empty() const { return pixels.empty(); }
};

// How a picture wants to be made and drawn.
struct PictureInfo {
    bool known = false;
    int baseWidth = 128, baseHeight = 128;  // size it is designed at
    int border = 0;                         // nine-slice border at the base size; 0: only stretches
    bool fullScreen = false;                // backgrounds: made at the screen's size
    // A picture of one colour everywhere: the backend fills the box instead of copying pixels.
    std::optional<Color> flat;
    // Where the "Tile" material lays its second picture on this one: the centre raised by this
    // fraction of the height above the picture's centre, at this fraction of its size.
    float overlayRaise = 0;
    float overlaySize = 1;
};

class IArtProvider {
  public:
    virtual ~IArtProvider() = default;
    // known is false for a name the provider does not draw.
    virtual PictureInfo Info(const std::string& name) const = 0;
    // The picture at exactly width x height; empty for an unknown name or a size below 1.
    virtual Bitmap Draw(const std::string& name, int width, int height) const = 0;
    // Changes whenever some picture would be drawn differently: the key of cached pictures
    // (cache_file.h). 0: never cached.
    virtual std::uint32_t Version() const { return 0; }
};

class Pictures {
  public:
    // The provider the backend draws from; none (every picture unknown) until one is set.
    static void SetProvider(std::shared_ptr<const IArtProvider> provider);
    static const IArtProvider* Provider();
    static PictureInfo Info(const std::string& name);
    static Bitmap Draw(const std::string& name, int width, int height);
};

// A nine-slice picture at its final size: corners copied 1:1 (shrunk only when the box is smaller
// than two corners), edges and centre stretched.
Bitmap NineSlice(const Bitmap& src, int border, int width, int height);

// Area-averaging downscale (and bilinear upscale), for emoji strikes and text.
Bitmap Resample(const Bitmap& src, int width, int height);

// The picture turned clockwise on screen by `degrees` about its centre (mirrored left to right
// first when flipX), on the smallest canvas that holds it, transparent around it. Each pixel
// takes the source pixel under its centre, as the software renderer turns a copy; the turned
// picture is centred where the unturned one was.
Bitmap Turned(const Bitmap& src, double degrees, bool flipX = false);

}  // namespace Platform
