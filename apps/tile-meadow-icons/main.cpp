// tile-meadow-icons OUT_DIR: the game's desktop icons in the freedesktop hicolor layout, drawn by
// the game's own art code (no display needed):
//   OUT_DIR/hicolor/{48x48,64x64,128x128,256x256}/apps/{tile-meadow,tile-meadow-egg}.png
//   OUT_DIR/hicolor/scalable/apps/{tile-meadow,tile-meadow-egg}.svg
// tile-meadow-icons --web OUT_DIR: the web app's icons, OUT_DIR/icon-{192,512}.png.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "art/game_art.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "platform/sdl/sdl_atlas.h"
#include "shell/art_names.h"

namespace {

namespace fs = std::filesystem;

struct Icon {
    const char* name;     // the theme's icon name
    const char* picture;  // the game's picture
    const char* face;     // drawn over it, as a board tile shows its icon; may be null
};
// The game is a tile with a heart on it (the hearts are the farm's score); the egg reminder shows
// the first egg of the shop.
constexpr Icon kIcons[] = {{"tile-meadow", Art::kTile, Art::kHeart},
                           {"tile-meadow-egg", Art::kEggCommon, nullptr}};
// The face's share of the icon, and how far above the middle it sits (the tile's depth is below).
constexpr float kFaceShare = 0.55f;
constexpr float kFaceLift = 0.04f;
constexpr int kSizes[] = {48, 64, 128, 256};
// The two a web app manifest needs: a phone's home screen and its splash screen.
constexpr int kWebSizes[] = {192, 512};
// The scalable icon carries a picture this large; the art is drawn from distance functions at
// any size, not from paths, so it has no outline to write.
constexpr int kScalableSize = 512;

// The picture in a square of `size`, kept to its own proportions and centred.
Platform::Bitmap Square(const Content::GameArt& art, const char* picture, int size) {
    const Platform::PictureInfo info = art.Info(picture);
    const float w = static_cast<float>(std::max(1, info.baseWidth));
    const float h = static_cast<float>(std::max(1, info.baseHeight));
    const float k = static_cast<float>(size) / std::max(w, h);
    const int pw = std::max(1, static_cast<int>(w * k + 0.5f)),
              ph = std::max(1, static_cast<int>(h * k + 0.5f));
    const Platform::Bitmap drawn = art.Draw(picture, pw, ph);
    Platform::Bitmap out(size, size);
    if (drawn.Empty()) return Platform::Bitmap{};
    const int ox = (size - drawn.width) / 2, oy = (size - drawn.height) / 2;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) out.At(ox + x, oy + y) = drawn.At(x, y);
    return out;
}

// `top` laid over `under` at (x, y), straight alpha.
void Over(Platform::Bitmap& under, const Platform::Bitmap& top, int x0, int y0) {
    for (int y = 0; y < top.height; ++y)
        for (int x = 0; x < top.width; ++x) {
            const int ux = x0 + x, uy = y0 + y;
            if (ux < 0 || uy < 0 || ux >= under.width || uy >= under.height) continue;
            const Platform::Pixel& t = top.At(x, y);
            Platform::Pixel& u = under.At(ux, uy);
            const float ta = t.a / 255.0f, ua = u.a / 255.0f;
            const float a = ta + ua * (1 - ta);
            if (a <= 0) continue;
            const auto mix = [&](std::uint8_t tc, std::uint8_t uc) {
                return static_cast<std::uint8_t>(
                    std::clamp((tc * ta + uc * ua * (1 - ta)) / a + 0.5f, 0.0f, 255.0f));
            };
            u = {mix(t.r, u.r), mix(t.g, u.g), mix(t.b, u.b), static_cast<std::uint8_t>(a * 255 + 0.5f)};
        }
}

Platform::Bitmap DrawIcon(const Content::GameArt& art, const Icon& icon, int size) {
    Platform::Bitmap img = Square(art, icon.picture, size);
    if (img.Empty() || !icon.face) return img;
    const int faceSize = std::max(1, static_cast<int>(static_cast<float>(size) * kFaceShare));
    const Platform::Bitmap face = Square(art, icon.face, faceSize);
    if (face.Empty()) return Platform::Bitmap{};
    Over(img, face, (size - faceSize) / 2,
         (size - faceSize) / 2 - static_cast<int>(static_cast<float>(size) * kFaceLift));
    return img;
}

std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kDigits[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool WritePng(const Platform::Bitmap& img, const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string error;
    if (Platform::Sdl::SavePng(img, file.string(), error)) return true;
    std::fprintf(stderr, "tile-meadow-icons: cannot write %s: %s\n", file.c_str(), error.c_str());
    return false;
}

}  // namespace

int WebIcons(const fs::path& out) {
    const Content::GameArt art;
    for (int size : kWebSizes) {
        const Platform::Bitmap img = DrawIcon(art, kIcons[0], size);
        if (img.Empty()) {
            std::fprintf(stderr, "tile-meadow-icons: no picture '%s' at %d px\n", kIcons[0].picture, size);
            return 1;
        }
        if (!WritePng(img, out / ("icon-" + std::to_string(size) + ".png"))) return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--web") return WebIcons(argv[2]);
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs("usage: tile-meadow-icons OUT_DIR | --web OUT_DIR\n", argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const fs::path out = argv[1];
    const Content::GameArt art;
    for (const Icon& icon : kIcons) {
        for (int size : kSizes) {
            const Platform::Bitmap img = DrawIcon(art, icon, size);
            const std::string dir = std::to_string(size) + "x" + std::to_string(size);
            if (img.Empty() ||
                !WritePng(img, out / "hicolor" / dir / "apps" / (std::string(icon.name) + ".png"))) {
                std::fprintf(stderr, "tile-meadow-icons: no picture '%s' at %d px\n", icon.picture, size);
                return 1;
            }
        }
        const fs::path scratch = out / (std::string(icon.name) + "-scalable.png");
        const Platform::Bitmap big = DrawIcon(art, icon, kScalableSize);
        if (big.Empty() || !WritePng(big, scratch)) return 1;
        const Platform::FileRead read = Platform::Files::ReadFile(scratch.string(), 64u * 1024 * 1024);
        if (!read.Ok()) {
            std::fprintf(stderr, "tile-meadow-icons: %s\n", read.error.c_str());
            return 1;
        }
        const std::string& png = read.bytes;
        std::error_code ec;
        fs::remove(scratch, ec);
        const fs::path svg = out / "hicolor" / "scalable" / "apps" / (std::string(icon.name) + ".svg");
        fs::create_directories(svg.parent_path(), ec);
        std::ofstream(svg)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            << "width=\"" << kScalableSize << "\" height=\"" << kScalableSize << "\" viewBox=\"0 0 "
            << kScalableSize << " " << kScalableSize << "\">\n"
            << "  <image width=\"" << kScalableSize << "\" height=\"" << kScalableSize
            << "\" xlink:href=\"data:image/png;base64," << Base64(png) << "\"/>\n</svg>\n";
        if (!fs::exists(svg)) {
            std::fprintf(stderr, "tile-meadow-icons: cannot write %s\n", svg.c_str());
            return 1;
        }
    }
    return 0;
}
