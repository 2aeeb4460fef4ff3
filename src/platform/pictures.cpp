/*
 * Holds the installed art provider and does the pixel work on bitmaps: stretching nine-slice
 * panels, resizing and turning. Info and Draw pass requests to the provider and answer with an
 * unknown picture or an empty bitmap while there is none. NineSlice leans on Resample for the
 * parts that change size. The three pixel functions build a new bitmap, leave the source as it
 * was, and give back an empty one for an empty source.
 */
#include "platform/pictures.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {
// The slot is created on first use, so it also works when called during static initialisation
// elsewhere.
std::shared_ptr<const IArtProvider>& Installed() {
    static std::shared_ptr<const IArtProvider> provider;
    return provider;
}
}  // namespace

void Pictures::SetProvider(std::shared_ptr<const IArtProvider> provider) {
    Installed() = std::move(provider);
}
// The slot keeps ownership, so the pointer should not be held across a SetProvider call, which may
// drop the last reference.
const IArtProvider* Pictures::Provider() {
    return Installed().get();
}
PictureInfo Pictures::Info(const std::string& name) {
    return Installed() ? Installed()->Info(name) : PictureInfo{};
}
Bitmap Pictures::Draw(const std::string& name, int width, int height) {
    if (!Installed() || width <= 0 || height <= 0) return {};
    return Installed()->Draw(name, width, height);
}

Bitmap NineSlice(const Bitmap& src, int border, int width, int height) {
    if (src.Empty() || width <= 0 || height <= 0) return {};
    // Half the source is the most a border can take, or opposite corners would overlap.
    const int b = std::min({border, src.width / 2, src.height / 2});
    if (b <= 0) return Resample(src, width, height);
    // In a box 12 wide a border of 10 shrinks to 6: the cuts fall at 0, 6, 6 and 12, and the empty
    // middle column is skipped below.
    const int bx = std::min(b, width / 2), by = std::min(b, height / 2);
    const int sx[4] = {0, b, src.width - b, src.width};
    const int sy[4] = {0, b, src.height - b, src.height};
    // With a 30 x 30 source, border 10 and a 100 x 40 box, the cuts are 0, 10, 90, 100 across and
    // 0, 10, 30, 40 down, so the 10 x 10 centre stretches to 80 x 20.
    const int dx[4] = {0, bx, width - bx, width};
    const int dy[4] = {0, by, height - by, height};
    Bitmap out(width, height);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int sw = sx[i + 1] - sx[i], sh = sy[j + 1] - sy[j];
            const int dw = dx[i + 1] - dx[i], dh = dy[j + 1] - dy[j];
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
            // Cutting the cell out first keeps Resample from averaging in pixels across the cut,
            // which would smear corners into edges.
            Bitmap piece(sw, sh);
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) piece.At(x, y) = src.At(sx[i] + x, sy[j] + y);
            const Bitmap scaled = (sw == dw && sh == dh) ? piece : Resample(piece, dw, dh);
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x) out.At(dx[i] + x, dy[j] + y) = scaled.At(x, y);
        }
    return out;
}

Bitmap Resample(const Bitmap& src, int width, int height) {
    if (src.Empty() || width <= 0 || height <= 0) return {};
    Bitmap out(width, height);
    const float sx = static_cast<float>(src.width) / static_cast<float>(width);
    const float sy = static_cast<float>(src.height) / static_cast<float>(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Average the source box under the destination pixel, weighting colour by alpha so
            // transparent edges do not turn dark.
            const float x0 = static_cast<float>(x) * sx, x1 = x0 + std::max(sx, 1.0f);
            // The box is at least one source pixel wide. Going from 2 to 4 pixels, x = 1 covers
            // 0.5 to 1.5 and blends both source pixels; x = 0 covers just the first.
            const float y0 = static_cast<float>(y) * sy, y1 = y0 + std::max(sy, 1.0f);
            const int ix0 = std::clamp(static_cast<int>(x0), 0, src.width - 1);
            // The lower bound ix0 keeps at least one pixel in the box, so n cannot be 0 in the
            // division below. Pixels that are partly covered count in full.
            const int ix1 = std::clamp(static_cast<int>(std::ceil(x1)) - 1, ix0, src.width - 1);
            const int iy0 = std::clamp(static_cast<int>(y0), 0, src.height - 1);
            const int iy1 = std::clamp(static_cast<int>(std::ceil(y1)) - 1, iy0, src.height - 1);
            double r = 0, g = 0, b = 0, a = 0, n = 0;
            for (int yy = iy0; yy <= iy1; ++yy)
                for (int xx = ix0; xx <= ix1; ++xx) {
                    const Pixel& p = src.At(xx, yy);
                    const double pa = p.a / 255.0;
                    r += p.r * pa;
                    g += p.g * pa;
                    b += p.b * pa;
                    a += pa;
                    n += 1;
                }
            Pixel& o = out.At(x, y);
            // A wholly transparent box keeps colour 0 and avoids dividing by zero. One opaque
            // pixel of red 200 beside a clear one gives red 200 at alpha 128, not a darkened red.
            if (a > 0) {
                o.r = static_cast<std::uint8_t>(std::lround(r / a));
                o.g = static_cast<std::uint8_t>(std::lround(g / a));
                o.b = static_cast<std::uint8_t>(std::lround(b / a));
            }
            o.a = static_cast<std::uint8_t>(std::lround(a / n * 255.0));
        }
    return out;
}

Bitmap Turned(const Bitmap& src, double degrees, bool flipX) {
    if (src.Empty()) return {};
    const double rad = degrees * 3.14159265358979323846 / 180;
    double c = std::cos(rad), s = std::sin(rad);
    // Quarter turns land on whole pixels: no rounding error may blur a right angle.
    if (std::abs(c) < 1e-12) c = 0;
    if (std::abs(s) < 1e-12) s = 0;
    const double w = src.width, h = src.height;
    // The bounding box of the turned picture: 100 x 50 needs 50 x 100 at 90 degrees. The 1e-9
    // stops rounding error from adding an empty column.
    const int tw = std::max(1, static_cast<int>(std::ceil(std::abs(w * c) + std::abs(h * s) - 1e-9)));
    const int th = std::max(1, static_cast<int>(std::ceil(std::abs(w * s) + std::abs(h * c) - 1e-9)));
    Bitmap out(tw, th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            // The pixel's centre relative to the canvas centre, turned back onto the source.
            const double dx = x + 0.5 - tw / 2.0, dy = y + 0.5 - th / 2.0;
            // Going from target to source leaves no holes. With 100 x 50 at 90 degrees, target (0,
            // 0) gives sx 0.5 and sy 49.5, the source's bottom left pixel, so the turn is
            // clockwise.
            const double sx = dx * c + dy * s + w / 2, sy = -dx * s + dy * c + h / 2;
            const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
            if (ix < 0 || iy < 0 || ix >= src.width || iy >= src.height) continue;
            // Mirroring the source column, not the target's, makes the flip come before the turn.
            out.At(x, y) = src.At(flipX ? src.width - 1 - ix : ix, iy);
        }
    return out;
}

}  // namespace Platform
