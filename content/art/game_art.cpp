#include "art/game_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/parallel.h"
#include "shell/art_names.h"

namespace Content {
namespace {

using Platform::Bitmap;
using Platform::Pixel;

// Where a tile's icon goes on the "tile" picture: the centre of its top face, as a fraction of
// the tile's height above the picture's centre, and the icon's size as a fraction of the tile.
constexpr float kTileFaceRaise = 0.045f;
constexpr float kTileIconSize = 0.64f;
// The full-screen shade behind popups.
constexpr Platform::Color kDimColour{0.08f, 0.05f, 0.12f, 0.55f};

// Channels run from 0 to 1 and are not multiplied by alpha. C{} is fully transparent black, used
// where a style has no need of a colour.
struct C {
    float r, g, b, a;
};
// Takes 0xRRGGBB, with alpha given apart: Hex(0xF5B82E) is 245/255, 184/255, 46/255, about 0.96,
// 0.72, 0.18, and opaque.
constexpr C Hex(std::uint32_t rgb, float a = 1) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, a};
}
// Because t is clamped, callers can pass a raw ratio such as (y - top) / height: points before the
// start or past the end keep the end colours. Alpha is mixed as well, which lets a gradient fade
// out.
C Mix(C x, C y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
// A factor below 1 darkens and one above 1 lightens, with each channel capped at 1. Alpha is left
// as it was.
C Shade(C c, float k) {
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

// Smoothstep from 0 at e0 to 1 at e1. The ends may be given in falling order, which is how soft
// edges are made from distances: Smooth(10, -3, d) is 0 from 10 pixels outside, 0.5 at d = 3.5 and
// 1 from 3 pixels inside. The two ends must differ, or the division has no meaning.
float Smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
// Coverage of a shape edge at signed distance d (pixels): anti-aliased over one pixel.
float Cover(float d) {
    // Gives 1 from half a pixel inside, 0.5 on the edge itself and 0 from half a pixel outside.
    // The distance must be in pixels, or the edge turns out blurred or jagged.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// hw and hh are half sizes about the centre (cx, cy). The point is measured against an inner
// rectangle shrunk by r, then r is taken off again. With hw 50, hh 20, r 10 and a point 60 to the
// right of the centre, qx is 20 and qy is -10, so the result is 20 - 10 = 10 pixels outside.
float SdRoundRect(float px, float py, float cx, float cy, float hw, float hh, float r) {
    // A radius larger than half a side is cut down to it, so a large r yields a pill or a circle
    // instead of a broken shape.
    r = std::min({r, hw, hh});
    const float qx = std::abs(px - cx) - (hw - r), qy = std::abs(py - cy) - (hh - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    // The root handles points beyond the inner rectangle, including the round corners. The min
    // term is below zero only when both q values are, which gives the depth inside.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
float SdCircle(float px, float py, float cx, float cy, float r) {
    return std::hypot(px - cx, py - cy) - r;
}

// Distance to a regular star with n points (outer radius ro, inner ri), rotated so a point is up.
float SdStar(float px, float py, float cx, float cy, float ro, float ri, int n) {
    const float x = px - cx, y = py - cy;
    const float pi = std::numbers::pi_v<float>;
    // The swapped arguments and the minus sign make the angle grow clockwise from straight up,
    // since y points down.
    float ang = std::atan2(x, -y);  // 0 = up
    const float seg = 2 * pi / static_cast<float>(n);
    // atan2 can be negative and fmod keeps the sign, so a full turn is added before folding the
    // angle into one sector. The next line mirrors the second half onto the first, leaving one
    // straight edge to test. For five points the sector is 72 degrees: 100 folds to 28, and 60
    // folds to 12.
    ang = std::fmod(ang + 2 * pi, seg);
    if (ang > seg / 2) ang = seg - ang;
    const float rad = std::hypot(x, y);
    // The edge from the outer point (angle 0, ro) to the inner point (angle seg/2, ri).
    const float ax = 0, ay = ro, bx = std::sin(seg / 2) * ri, by = std::cos(seg / 2) * ri;
    // The point is rebuilt in the folded sector, where the outer tip lies at (0, ro) and y points
    // away from the centre.
    const float qx = std::sin(ang) * rad, qy = std::cos(ang) * rad;
    const float ex = bx - ax, ey = by - ay;
    // The nearest place along the edge, held between the two ends so that points past a tip are
    // measured to the tip.
    const float t = std::clamp(((qx - ax) * ex + (qy - ay) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    const float dx = qx - (ax + ex * t), dy = qy - (ay + ey * t);
    const float dist = std::hypot(dx, dy);
    // Inside when on the centre's side of the edge.
    const float side = ex * (qy - ay) - ey * (qx - ax);
    // For the star's centre, side works out as -ex * ro, which is negative, so negative means
    // inside.
    return side < 0 ? -dist : dist;
}

class Painter {
  public:
    explicit Painter(Bitmap& img) : _img(img) {}
    int W() const { return _img.width; }
    int H() const { return _img.height; }
    // Blends colour(x, y) weighted by coverage(x, y) over every pixel (pixel centres).
    // Only pixels inside the box (x0, y0, x1, y1) are visited when one is given.
    struct Box {
        float x0, y0, x1, y1;
    };
    // Templates rather than std::function: a full-screen background is millions of calls, and
    // inlined they paint a start-up's pictures several times faster with the same arithmetic.
    template <typename Coverage, typename Colour>
    requires std::is_invocable_r_v<C, Colour, float, float>
    void Paint(const Coverage& coverage, const Colour& colour, std::optional<Box> box = std::nullopt) {
        const Range r = Span(box);
        InBands(r.xa, r.ya, r.xb, r.yb, [&](int y0, int y1) {
            Blender blend;
            for (int y = y0; y < y1; ++y)
                for (int x = r.xa; x < r.xb; ++x) {
                    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                    const float k = coverage(px, py);
                    if (k <= 0) continue;
                    C c = colour(px, py);
                    c.a *= std::min(k, 1.0f);
                    blend(_img.At(x, y), c);
                }
        });
    }
    template <typename Coverage>
    void Paint(const Coverage& coverage, C colour, std::optional<Box> box = std::nullopt) {
        Paint(
            coverage, [colour](float, float) { return colour; }, box);
    }
    // The same for a colour that depends on the row alone (a vertical gradient): reckoned once
    // a row instead of once a pixel, the same bytes.
    template <typename Coverage, typename RowColour>
    requires std::is_invocable_r_v<C, RowColour, float>
    void PaintRows(const Coverage& coverage, const RowColour& colourOfRow,
                   std::optional<Box> box = std::nullopt) {
        const Range r = Span(box);
        InBands(r.xa, r.ya, r.xb, r.yb, [&](int y0, int y1) {
            Blender blend;
            for (int y = y0; y < y1; ++y) {
                const float py = static_cast<float>(y) + 0.5f;
                const C row = colourOfRow(py);
                for (int x = r.xa; x < r.xb; ++x) {
                    const float k = coverage(static_cast<float>(x) + 0.5f, py);
                    if (k <= 0) continue;
                    C c = row;
                    c.a *= std::min(k, 1.0f);
                    blend(_img.At(x, y), c);
                }
            }
        });
    }

  private:
    struct Range {
        int xa, ya, xb, yb;
    };
    // Every pixel is worked out from its own place and its own old value, so bands of rows can
    // be painted at once on a few threads with the same bytes; a full-screen background is
    // painted before the first frame. Small pictures stay on the calling thread.
    template <typename Rows>
    static void InBands(int xa, int ya, int xb, int yb, const Rows& rows) {
        constexpr int kBandRows = 8;
        constexpr long kPixelsWorthThreads = 256 * 1024;
        if (static_cast<long>(xb - xa) * (yb - ya) < kPixelsWorthThreads) {
            rows(ya, yb);
            return;
        }
        const auto bands = static_cast<std::size_t>((yb - ya + kBandRows - 1) / kBandRows);
        Platform::ParallelFor(bands, 4, [&](std::size_t b) {
            const int y0 = ya + static_cast<int>(b) * kBandRows;
            rows(y0, std::min(yb, y0 + kBandRows));
        });
    }
    Range Span(const std::optional<Box>& box) const {
        if (!box) return {0, 0, _img.width, _img.height};
        return {std::clamp(static_cast<int>(std::floor(box->x0)), 0, _img.width),
                std::clamp(static_cast<int>(std::floor(box->y0)), 0, _img.height),
                std::clamp(static_cast<int>(std::ceil(box->x1)) + 1, 0, _img.width),
                std::clamp(static_cast<int>(std::ceil(box->y1)) + 1, 0, _img.height)};
    }
    // Over, remembering its last answer: a run of pixels that were alike and get the same
    // colour (a sky, a hill's body) costs a comparison each instead of the blend.
    struct Blender {
        Pixel in{}, out{};
        C colour{-1, -1, -1, -1};
        void operator()(Pixel& d, C c) {
            if (c.r == colour.r && c.g == colour.g && c.b == colour.b && c.a == colour.a && d.r == in.r &&
                d.g == in.g && d.b == in.b && d.a == in.a) {
                d = out;
                return;
            }
            in = d;
            colour = c;
            Over(d, c);
            out = d;
        }
    };
    static void Over(Pixel& d, C s) {
        const float da = static_cast<float>(d.a) / 255.0f;
        const float oa = s.a + da * (1 - s.a);
        if (oa <= 0) return;
        auto ch = [&](float sc, std::uint8_t dc) {
            const float v = (sc * s.a + static_cast<float>(dc) / 255.0f * da * (1 - s.a)) / oa;
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        };
        d.r = ch(s.r, d.r);
        d.g = ch(s.g, d.g);
        d.b = ch(s.b, d.b);
        d.a = static_cast<std::uint8_t>(std::lround(oa * 255.0f));
    }
    Bitmap& _img;
};

// A rounded box with a soft drop shadow, a darker lip below (depth), a vertical gradient face,
// a glossy top and a border: tiles, buttons and panels are all variations of it.
struct BoxStyle {
    // The styles are written as brace lists by position, so moving or inserting a field here
    // shifts the values in each of those lists.
    float radius;  // fraction of the smaller side
    float depth;   // lip height, fraction of the height
    float shadow;  // shadow blur, fraction of the smaller side; 0 = none
    float shadowAlpha;
    // top and bottom are the two ends of the face's gradient. lip is used only when depth is above
    // 0, and border only when borderWidth is.
    C top, bottom, lip, border;
    float borderWidth;  // pixels
    float gloss;        // alpha of the top highlight
    float margin;       // fraction of the smaller side left around for the shadow
};

// Layers go on from back to front: shadow, lip, face, gloss, border. A layer whose size or
// strength is 0 is skipped, so flat slots and bare shadows can share this function.
void DrawBox(Bitmap& img, const BoxStyle& s) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float m = std::min(w, h);
    // Margin and radius follow the smaller side, so a stretched box keeps round corners, while the
    // lip's depth follows the height.
    const float margin = s.margin * m, r = s.radius * m, depth = s.depth * h;
    const float left = margin, right = w - margin, top = margin, bottom = h - margin;
    const float cx = w / 2, hw = (right - left) / 2;
    if (s.shadow > 0) {
        // At least one pixel, which also keeps the two ends passed to Smooth apart.
        const float blur = std::max(1.0f, s.shadow * m);
        // The shadow has the box's full size but is moved down by 0.45 of the margin, so more of
        // it shows below than above.
        const float scy = (top + bottom) / 2 + margin * 0.45f, shh = (bottom - top) / 2;
        p.Paint([&](float x,
                    float y) { return Smooth(blur, -blur * 0.3f, SdRoundRect(x, y, cx, scy, hw, shh, r)); },
                C{0.25f, 0.17f, 0.1f, s.shadowAlpha});
    }
    const float faceBottom = bottom - depth;
    // The lip: the body of the box seen below its face.
    if (depth > 0) {
        // The lip is a rectangle of the same height as the face, set lower by depth. The face then
        // covers all but a band of that height along the bottom, whose corners match the face's.
        const float lcy = (top + depth + bottom) / 2, lhh = (bottom - top - depth) / 2;
        p.Paint([&](float x, float y) { return Cover(SdRoundRect(x, y, cx, lcy, hw, lhh, r)); },
                [&](float, float y) { return Mix(s.lip, Shade(s.lip, 0.82f), (y - top) / (bottom - top)); });
    }
    const float fcy = (top + faceBottom) / 2, fhh = (faceBottom - top) / 2;
    // Shared by the face and its border so that both follow exactly the same outline.
    auto face = [&](float x, float y) { return SdRoundRect(x, y, cx, fcy, hw, fhh, r); };
    p.Paint([&](float x, float y) { return Cover(face(x, y)); },
            [&](float, float y) { return Mix(s.top, s.bottom, (y - top) / (faceBottom - top)); });
    if (s.gloss > 0) {
        // A soft light band across the upper part of the face.
        const float inset = std::max(2.0f, 0.05f * m);
        p.Paint(
            [&](float x, float y) {
                // The radius shrinks by the same inset as the sides, so the highlight's corners
                // run parallel to the face's; it is held at 0 for boxes with small corners.
                const float d =
                    SdRoundRect(x, y, cx, fcy, hw - inset, fhh - inset, std::max(0.0f, r - inset));
                // Full strength down to top + inset, then fading to nothing at 45% of the face's
                // height.
                const float band = 1 - Smooth(top + inset, top + (faceBottom - top) * 0.45f, y);
                return Cover(d) * band;
            },
            C{1, 1, 1, s.gloss});
    }
    if (s.borderWidth > 0) {
        const float bw = s.borderWidth;
        // The band covers distances from -bw to 0, so the border lies just inside the outline and
        // does not enlarge the box. A width of 2.5 is centred 1.25 pixels inside.
        p.Paint([&](float x, float y) { return Cover(std::abs(face(x, y) + bw / 2) - bw / 2); }, s.border);
        if (depth > 0) {
            const float lcy = (top + depth + bottom) / 2, lhh = (bottom - top - depth) / 2;
            p.Paint(
                [&](float x, float y) {
                    const float d = SdRoundRect(x, y, cx, lcy, hw, lhh, r);
                    // Limited to below the face's middle, because the top edge of the lip's
                    // rectangle lies behind the face and its outline would otherwise be drawn
                    // across it.
                    return y > fcy ? Cover(std::abs(d + bw / 2) - bw / 2) : 0.0f;
                },
                Shade(s.border, 0.85f));
        }
    }
}

// Takes the gradient's top, its bottom and the lip colour; the border is the lip darkened to 0.8.
// Relative sizes are fixed here so that buttons differ in colour alone.
void DrawButton(Bitmap& img, std::uint32_t light, std::uint32_t base, std::uint32_t lip) {
    DrawBox(img, {0.42f, 0.12f, 0.05f, 0.3f, Hex(light), Hex(base), Hex(lip), Shade(Hex(lip), 0.8f), 2.5f,
                  0.35f, 0.04f});
}

void DrawTile(Bitmap& img) {
    DrawBox(img, {0.2f, 0.09f, 0.045f, 0.38f, Hex(0xFFFCF2), Hex(0xF5E6C4), Hex(0xD9B57E), Hex(0xC9A36B),
                  1.8f, 0.5f, 0.04f});
}

// The recessed channel of the tray where the picked tiles rest, with a shadow under its top lip.
void DrawTrayWell(Bitmap& img) {
    // Works on a bitmap that already holds the tray's box and must come after it, as the box's
    // face would cover the well.
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float m = std::min(w, h);
    // The 0.1 * h leaves out the tray's lip, which has that same depth in its style. For 256 by
    // 128 the well runs from 21.8 down to 98.4.
    const float inset = 0.13f * m, top = 0.04f * m + inset, bottom = h - 0.04f * m - 0.1f * h - inset * 0.7f;
    const float cx = w / 2, cy = (top + bottom) / 2, hw = w / 2 - 0.04f * m - inset, hh = (bottom - top) / 2;
    const float r = 0.17f * m;
    auto well = [&](float x, float y) { return SdRoundRect(x, y, cx, cy, hw, hh, r); };
    p.Paint([&](float x, float y) { return Cover(well(x, y)); },
            [&](float, float y) { return Mix(Hex(0x6B3E22), Hex(0x85502D), (y - top) / (bottom - top)); });
    // Inner shadow along the top, light catching the bottom edge.
    p.Paint(
        [&](float x, float y) { return Cover(well(x, y)) * (1 - Smooth(top, top + 0.12f * m, y)) * 0.45f; },
        C{0.15f, 0.07f, 0.03f, 1});
    // A line two pixels wide just inside the well's outline, invisible at mid-height and growing
    // to full strength at the bottom.
    p.Paint([&](float x, float y) { return Cover(std::abs(well(x, y) + 1) - 1) * Smooth(cy, bottom, y); },
            C{1, 0.85f, 0.65f, 0.45f});
}

// Coverage rises from 0 at the edge to 1 at softness * r + 1 pixels inside; the extra pixel gives
// a usable edge even with a softness of 0. The colour runs from inner to outer by distance from
// the centre, so an outer alpha of 0 fades the disc a second time.
void DrawCircleSprite(Bitmap& img, C inner, C outer, float softness) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    // One pixel is kept free so the edge is not cut off by the picture's border.
    const float r = std::min(w, h) / 2 - 1;
    p.Paint([&](float x, float y) { return Smooth(0, -softness * r - 1, SdCircle(x, y, w / 2, h / 2, r)); },
            [&](float x, float y) { return Mix(inner, outer, std::hypot(x - w / 2, y - h / 2) / r); });
}

void DrawCoin(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    // Sizes are fractions of the smaller side. At 128 pixels the rim's disc is lower and larger
    // than the face's, so about 8 pixels of rim show at the bottom but only 0.3 at the top.
    const float s = std::min(w, h), cx = w / 2, cy = h / 2, r = s * 0.46f;
    // Rim (thicker at the bottom for a little depth), face, inner ring, star, shine.
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, cy + s * 0.02f, r)); }, Hex(0xC9851A));
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, cy - s * 0.01f, r * 0.93f)); },
            [&](float, float y) { return Mix(Hex(0xFFE37A), Hex(0xF5B82E), (y - (cy - r)) / (2 * r)); });
    p.Paint(
        [&](float x, float y) {
            // A ring: the distance to the circle's line, less half the ring's thickness.
            return Cover(std::abs(SdCircle(x, y, cx, cy - s * 0.01f, r * 0.72f)) - s * 0.018f);
        },
        Hex(0xE39E22, 0.9f));
    p.Paint([&](float x, float y) { return Cover(SdStar(x, y, cx, cy - s * 0.01f, r * 0.5f, r * 0.22f, 5)); },
            Hex(0xE8A325));
    p.Paint([&](float x,
                float y) { return Cover(SdCircle(x, y, cx - r * 0.35f, cy - r * 0.4f, r * 0.22f)) * 0.55f; },
            C{1, 1, 1, 1});
}

// Works in units of s about the centre, then multiplies the result by s, because Cover expects
// pixels.
float SdHeart(float x, float y, float cx, float cy, float s) {
    // Two discs and a rotated square, unioned.
    const float u = (x - cx) / s, v = (y - cy) / s;
    // The two lobes are discs of radius 0.28 set 0.25 to each side, so they overlap in the middle.
    const float d1 = std::hypot(u + 0.25f, v + 0.12f) - 0.28f;
    const float d2 = std::hypot(u - 0.25f, v + 0.12f) - 0.28f;
    // Lower triangle: below the discs, inside |u| < (0.45 - v*...).
    const float ru = (u + v) * 0.70710678f, rv = (v - u) * 0.70710678f;
    // Tested in axes turned by 45 degrees. The square's centre (0.11, 0.11) is u = 0, v = 0.156 in
    // the heart's axes, and its corner (0.38, 0.38) is u = 0, v = 0.537, which makes the tip once
    // slightly rounded.
    const float d3 = SdRoundRect(ru, rv, 0.11f, 0.11f, 0.27f, 0.27f, 0.04f);
    // The smallest distance joins the three parts into one shape without seams.
    return std::min({d1, d2, d3}) * s;
}

void DrawHeart(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float s = std::min(w, h) * 0.92f;
    p.Paint([&](float x, float y) { return Cover(SdHeart(x, y, w / 2, h * 0.47f, s)); },
            [&](float, float y) { return Mix(Hex(0xFF7A96), Hex(0xE8385E), y / h); });
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, w * 0.33f, h * 0.33f, s * 0.07f)) * 0.7f; },
            C{1, 1, 1, 1});
}

// Paints a full star, one pixel larger, in a darker b, then a smaller one with the gradient from a
// to b, so the first is left as the outline.
void DrawStar(Bitmap& img, C a, C b) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float r = std::min(w, h) * 0.48f;
    // The centre is at 0.53 of the height because a five-pointed star reaches a full r upwards but
    // only 0.81 r downwards. On a square picture it spans about 0.05 to 0.92.
    p.Paint([&](float x, float y) { return Cover(SdStar(x, y, w / 2, h * 0.53f, r, r * 0.48f, 5) - 1); },
            Shade(b, 0.8f));
    p.Paint([&](float x, float y) { return Cover(SdStar(x, y, w / 2, h * 0.53f, r * 0.86f, r * 0.41f, 5)); },
            [&](float, float y) { return Mix(a, b, y / h); });
}

// A bell: a dome that flares into a rim, a knob on top and the clapper below, in gold.
void DrawBell(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float s = std::min(w, h);
    const float cx = w / 2;
    // A union of the round dome and a skirt whose half-width depends on y. That makes the skirt's
    // value inexact as a distance, but it is close enough near the edge for anti-aliasing.
    const auto body = [&](float x, float y) {
        // Wider towards the rim: the half-width grows with the depth below the top of the dome.
        const float t = std::clamp((y - h * 0.18f) / (h * 0.58f), 0.0f, 1.0f);
        // The half-width goes from 0.2 s at 0.18 of the height to 0.34 s at 0.76; squaring t keeps
        // the upper part straight and puts the flare near the rim.
        const float hw = s * (0.2f + 0.14f * t * t);
        const float dome = SdCircle(x, y, cx, h * 0.36f, s * 0.2f);
        const float skirt = SdRoundRect(x, y, cx, h * 0.56f, hw, h * 0.2f, s * 0.03f);
        return std::min(dome, skirt);
    };
    // The clapper goes first so that the bell's body and rim hide its upper part.
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, h * 0.83f, s * 0.08f)); }, Hex(0xC8841E));
    // The dark shape is 1.5 pixels larger than the body and the gold one 1.5 pixels smaller, which
    // leaves an outline three pixels wide. The gold runs left to right across 0.68 s, the full
    // width at the rim.
    p.Paint([&](float x, float y) { return Cover(body(x, y) - 1.5f); }, Hex(0xB8761A));
    p.Paint([&](float x, float y) { return Cover(body(x, y) + 1.5f); },
            [&](float x, float) {
                return Mix(Hex(0xFFE07A), Hex(0xF2A822), (x - cx + s * 0.34f) / (s * 0.68f));
            });
    p.Paint(
        [&](float x, float y) {
            return Cover(SdRoundRect(x, y, cx, h * 0.76f, s * 0.36f, s * 0.045f, s * 0.04f));
        },
        Hex(0xE39A1E));
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, h * 0.14f, s * 0.06f)); }, Hex(0xE39A1E));
    p.Paint(
        [&](float x, float y) { return Cover(SdCircle(x, y, cx - s * 0.09f, h * 0.36f, s * 0.05f)) * 0.6f; },
        C{1, 1, 1, 1});
}

void DrawSparkle(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float r = std::min(w, h) / 2;
    p.Paint([&](float x,
                float y) { return Smooth(0, -r * 0.6f, SdCircle(x, y, w / 2, h / 2, r * 0.55f)) * 0.5f; },
            C{1, 1, 0.9f, 1});
    p.Paint([&](float x, float y) { return Cover(SdStar(x, y, w / 2, h / 2, r * 0.98f, r * 0.18f, 4)); },
            C{1, 1, 1, 1});
}

void DrawHand(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float s = std::min(w, h);
    // A pointing hand: the index finger up, the fist below, the thumb on the side.
    auto shape = [&](float x, float y) {
        // For the finger and thumb the corner radius equals the half-width, so their ends are
        // fully round.
        const float finger = SdRoundRect(x, y, w * 0.44f, h * 0.3f, s * 0.09f, s * 0.24f, s * 0.09f);
        const float fist = SdRoundRect(x, y, w * 0.52f, h * 0.68f, s * 0.24f, s * 0.2f, s * 0.12f);
        const float thumb = SdRoundRect(x, y, w * 0.28f, h * 0.6f, s * 0.08f, s * 0.14f, s * 0.08f);
        return std::min({finger, fist, thumb});
    };
    const float outline = std::max(2.0f, s * 0.035f);
    // The grown shape is painted first and the white one over it, leaving an outline. As the
    // distance is that of the union, no line appears where finger, thumb and fist meet.
    p.Paint([&](float x, float y) { return Cover(shape(x, y) - outline); }, Hex(0x5A3B2E));
    p.Paint([&](float x, float y) { return Cover(shape(x, y)); },
            [&](float, float y) { return Mix(Hex(0xFFFFFF), Hex(0xF1E4DA), y / h); });
    // Knuckle lines.
    for (int k = 0; k < 2; ++k) {
        // Two short lines, at 0.62 and 0.72 of the height.
        const float ly = h * (0.62f + 0.1f * static_cast<float>(k));
        p.Paint(
            [&](float x, float y) {
                // The x limits give the lines plain cut ends; only their upper and lower edges are
                // smoothed.
                return (x > w * 0.5f && x < w * 0.72f) ? Cover(std::abs(y - ly) - s * 0.008f) * 0.6f : 0.0f;
            },
            Hex(0x9C7B6A));
    }
}

// A slot-sized glow: a soft ring along a rounded edge over a faint fill, white for tinting.
void DrawTrayWarning(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float m = std::min(w, h);
    // The outline is set in by 0.16 m, a little more than the 0.14 m over which the ring fades, so
    // the glow reaches zero before the picture's edge instead of being cut. At 128 pixels that is
    // 20.5 against 17.9.
    const float hw = w / 2 - 0.16f * m, hh = h / 2 - 0.16f * m, r = 0.2f * m;
    auto edge = [&](float x, float y) { return SdRoundRect(x, y, w / 2, h / 2, hw, hh, r); };
    p.Paint([&](float x, float y) { return Cover(edge(x, y)) * 0.35f; }, C{1, 1, 1, 1});
    // The ring fades out on both sides of the edge.
    p.Paint([&](float x, float y) { return std::max(0.0f, 1 - std::abs(edge(x, y)) / (0.14f * m)); },
            C{1, 1, 1, 1});
}

// A small paper strip with a lighter fold line, white for tinting.
void DrawConfetti(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float m = std::min(w, h);
    p.Paint([&](float x,
                float y) { return Cover(SdRoundRect(x, y, w / 2, h / 2, w * 0.46f, h * 0.46f, 0.12f * m)); },
            [&](float, float y) {
                return Mix(C{1, 1, 1, 1}, C{0.82f, 0.82f, 0.82f, 1}, y / h);
            });
}

// Returns the height of the ridge at x as a fraction of the picture, where a smaller value is
// higher up. The second, faster wave breaks the regular rhythm. The result stays within 1.4 amp of
// base: 0.58 with amp 0.035 lies between 0.531 and 0.629.
float Hill(float x, float base, float amp, float freq, float phase) {
    return base + amp * std::sin(x * freq + phase) + amp * 0.4f * std::sin(x * freq * 2.3f + phase * 1.7f);
}

// The sky from top to horizon, the sun's glow and three clouds.
void DrawSky(Bitmap& img, bool farm) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const C skyTop = farm ? Hex(0xA9DDF7) : Hex(0xB8E2FA), skyBottom = farm ? Hex(0xE9F8FF) : Hex(0xFDF1E4);
    p.PaintRows([](float, float) { return 1.0f; },
                [&](float y) { return Mix(skyTop, skyBottom, y / (h * 0.7f)); });
    // Sun glow and clouds.
    p.Paint([&](float x,
                float y) { return Smooth(0, -w * 0.35f, SdCircle(x, y, w * 0.82f, h * 0.1f, 0)) * 0.5f; },
            Hex(0xFFF6C8));
    const float clouds[][3] = {{0.2f, 0.12f, 1.0f}, {0.7f, 0.22f, 0.8f}, {0.38f, 0.3f, 0.6f}};
    for (auto& c : clouds) {
        const float cx = c[0] * w, cy = c[1] * h, k = c[2] * w * 0.07f;
        p.Paint(
            [&](float x, float y) {
                const float d = std::min(
                    {SdCircle(x, y, cx, cy, k), SdCircle(x, y, cx + k * 1.1f, cy + k * 0.25f, k * 0.8f),
                     SdCircle(x, y, cx - k * 1.1f, cy + k * 0.3f, k * 0.7f),
                     SdRoundRect(x, y, cx, cy + k * 0.55f, k * 1.9f, k * 0.4f, k * 0.4f)});
                return Cover(d);
            },
            C{1, 1, 1, 0.85f}, Painter::Box{cx - k * 3, cy - k * 1.2f, cx + k * 3, cy + k * 1.2f});
    }
}

void DrawHills(Bitmap& img, bool farm) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    // Rolling hills, far to near.
    struct Layer {
        float base, amp, freq, phase;
        C top, bottom;
    };
    const Layer layers[] = {
        {0.58f, 0.035f, 5.0f, 0.7f, Hex(farm ? 0xB9E3A0 : 0xC8EBB2), Hex(farm ? 0xA2D68A : 0xB3E09C)},
        {0.66f, 0.03f, 3.4f, 2.1f, Hex(farm ? 0x9FD685 : 0xAEE19A), Hex(farm ? 0x86C76E : 0x97D384)},
        {0.76f, 0.025f, 2.2f, 4.0f, Hex(farm ? 0x8BCB6E : 0x9AD687), Hex(farm ? 0x6FB957 : 0x80C66E)},
    };
    // A hill's edge depends on the column only: reckoned once a column, not once a pixel (the
    // sines were most of a start-up's painting).
    std::vector<float> edges(static_cast<std::size_t>(img.width));
    for (const Layer& l : layers) {
        for (int x = 0; x < img.width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            edges[static_cast<std::size_t>(x)] =
                Hill(px / w * 6.28318f, l.base, l.amp, l.freq / 6.28318f * 6.28318f / 3, l.phase) * h;
        }
        p.PaintRows(
            [&](float x, float y) {
                // x is a pixel centre: its whole part is the column.
                return Cover(edges[static_cast<std::size_t>(x)] - y);
            },
            [&](float y) { return Mix(l.top, l.bottom, (y - l.base * h) / (h * (1 - l.base))); });
    }
}

void DrawFence(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float fy = h * 0.7f;
    p.Paint([&](float, float y) { return Cover(std::abs(y - fy) - h * 0.004f); }, C{1, 1, 1, 0.9f});
    p.Paint([&](float, float y) { return Cover(std::abs(y - fy - h * 0.018f) - h * 0.004f); },
            C{1, 1, 1, 0.9f});
    const float step = w / 9;
    p.Paint(
        [&](float x, float y) {
            const float px = std::fmod(x, step) - step / 2;
            return Cover(SdRoundRect(px, y, 0, fy + h * 0.008f, w * 0.008f, h * 0.028f, w * 0.006f));
        },
        C{1, 1, 1, 0.95f});
}

void DrawFlowers(Bitmap& img, bool farm) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    // Little flowers on the near hill, always in the same places.
    std::uint32_t seed = farm ? 99u : 7u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    const C petals[] = {Hex(0xFFFFFF), Hex(0xFFD1E1), Hex(0xFFF1A8), Hex(0xE6D4FF)};
    for (int i = 0; i < 70; ++i) {
        const float fx = next() * w, fy = h * (0.8f + next() * 0.19f),
                    fr = std::max(1.5f, w * (0.004f + next() * 0.004f));
        const C col = petals[static_cast<int>(next() * 4) % 4];
        const Painter::Box around{fx - fr - 1, fy - fr - 1, fx + fr + 1, fy + fr + 1};
        p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, fx, fy, fr)); }, col, around);
        p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, fx, fy, fr * 0.4f)); }, Hex(0xFFC940),
                around);
    }
}

// The meadow behind the puzzle, or the farm's (with its fence) behind the pets: painted back to
// front, each layer over the last.
void DrawBackground(Bitmap& img, bool farm) {
    DrawSky(img, farm);
    DrawHills(img, farm);
    // A white fence across the middle hill.
    if (farm) DrawFence(img);
    DrawFlowers(img, farm);
}

// The on and off pictures share their geometry and differ only in the track's colour and the
// knob's side, so swapping one for the other moves nothing else.
void DrawToggle(Bitmap& img, bool on) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float r = h * 0.4f;
    p.Paint([&](float x, float y) { return Cover(SdRoundRect(x, y, w / 2, h / 2, w / 2 - 2, r, r)); },
            on ? Hex(0x6CCB5F) : Hex(0xC9C3BC));
    // The knob's centre is half the height from its end of the picture: at 120 by 64 that is x =
    // 88 when on and 32 when off.
    const float kx = on ? w - h / 2 : h / 2;
    // The knob's shadow, two pixels lower and soft from three pixels outside to one inside. It is
    // painted before the knob, so only its edge shows.
    p.Paint([&](float x, float y) { return Smooth(3, -1, SdCircle(x, y, kx, h / 2 + 2, r * 0.82f)) * 0.3f; },
            C{0, 0, 0, 1});
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, kx, h / 2, r * 0.82f)); }, Hex(0xFFFFFF));
}

// The corner radius equals half the body's height, which makes the ends semicircles. One pixel is
// left free all round for the smoothed edge.
void DrawPill(Bitmap& img, C top, C bottom, C border, float gloss) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float r = h / 2 - 1;
    auto d = [&](float x, float y) { return SdRoundRect(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, r); };
    p.Paint([&](float x, float y) { return Cover(d(x, y)); },
            [&](float, float y) { return Mix(top, bottom, y / h); });
    // The shine keeps three pixels inside the outline and fades out by mid-height. A gloss of 0
    // skips it, as the empty progress bar does.
    if (gloss > 0)
        p.Paint([&](float x, float y) { return Cover(d(x, y) + 3) * (1 - Smooth(0, h * 0.5f, y)); },
                C{1, 1, 1, gloss});
    // Last, so that the gradient and shine do not cover it; the band is 2.5 pixels wide and lies
    // inside the outline.
    p.Paint([&](float x, float y) { return Cover(std::abs(d(x, y) + 1.25f) - 1.25f); }, border);
}

// The keyboard highlight: a bright gold frame just outside a tile's outline with a soft glow
// around it; see-through inside so the tile and its icon stay plain to see.
void DrawTileFocus(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float m = std::min(w, h);
    const float hw = w * 0.43f, hh = h * 0.43f, r = 0.2f * m, line = 0.045f * m;
    // The absolute value measures from the outline to both sides, so the middle of the tile is far
    // from it and stays unpainted.
    auto frame = [&](float x, float y) { return std::abs(SdRoundRect(x, y, w / 2, h / 2, hw, hh, r)); };
    // The glow ends 0.07 m from the outline. On a square picture the half size 0.43 plus 0.07 is
    // exactly 0.5, so it fades out right at the picture's edge.
    p.Paint([&](float x, float y) { return Smooth(0.07f * m, 0, frame(x, y)) * 0.55f; }, Hex(0xFFE27A));
    p.Paint([&](float x, float y) { return Cover(frame(x, y) - line); },
            [&](float, float y) { return Mix(Hex(0xFFF3B0), Hex(0xFFB627), y / h); });
    // Where the distance equals line, the gold band ends, and that happens on both its inner and
    // outer side. One paint therefore draws both dark edges.
    p.Paint([&](float x, float y) { return Cover(std::abs(frame(x, y) - line) - 0.008f * m); },
            Hex(0xC97A14));
}

// The keyboard focus on a popup's button: a gold outline just outside a pill-shaped button with
// a soft glow, see-through inside so the button's label stays plain.
void DrawFocusRing(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float line = 0.06f * h;
    const float hw = w / 2 - 0.12f * h, hh = h / 2 - 0.12f * h;
    auto frame = [&](float x, float y) { return std::abs(SdRoundRect(x, y, w / 2, h / 2, hw, hh, hh)); };
    p.Paint([&](float x, float y) { return Smooth(0.1f * h, 0, frame(x, y)) * 0.6f; }, Hex(0xFFE27A));
    p.Paint([&](float x, float y) { return Cover(frame(x, y) - line); },
            [&](float, float y) { return Mix(Hex(0xFFF3B0), Hex(0xFFB627), y / h); });
    p.Paint([&](float x, float y) { return Cover(std::abs(frame(x, y) - line) - 0.01f * h); }, Hex(0xC97A14));
}

// The challenge's stopwatch: a round case with the crown and a side button on top, a white
// face with twelve marks, and a red hand a sixth of the way round.
void DrawStopwatch(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    // The case is centred below the middle to make room for the crown, whose top is at 0.56 - 0.4
    // - 0.1 - 0.05 = 0.01 of a square picture.
    const float s = std::min(w, h), cx = w / 2, cy = h * 0.56f, r = s * 0.4f;
    const float pi = std::numbers::pi_v<float>;
    // Crown, its stem and the side button, behind the case.
    p.Paint(
        [&](float x, float y) {
            return Cover(SdRoundRect(x, y, cx, cy - r - s * 0.1f, s * 0.1f, s * 0.05f, s * 0.03f));
        },
        Hex(0xE8453C));
    p.Paint(
        [&](float x, float y) {
            return Cover(SdRoundRect(x, y, cx, cy - r - s * 0.02f, s * 0.045f, s * 0.06f, s * 0.01f));
        },
        Hex(0xB8302A));
    // Angles here run clockwise from twelve o'clock, so x takes the sine and y the negative
    // cosine. This puts the button at 45 degrees to the right, just beyond the case.
    const float bx = cx + std::sin(pi / 4) * (r + s * 0.05f), by = cy - std::cos(pi / 4) * (r + s * 0.05f);
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, bx, by, s * 0.055f)); }, Hex(0xB8302A));
    // Case: a red rim, thicker below, over a soft shadow.
    p.Paint([&](float x,
                float y) { return Smooth(0, -s * 0.05f, SdCircle(x, y, cx, cy + s * 0.03f, r)) * 0.35f; },
            C{0, 0, 0, 1});
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, cy, r)); },
            [&](float, float y) { return Mix(Hex(0xFF7A6E), Hex(0xC9342C), (y - (cy - r)) / (2 * r)); });
    const float face = r * 0.8f;
    p.Paint(
        [&](float x, float y) { return Cover(SdCircle(x, y, cx, cy - s * 0.01f, face)); },
        [&](float, float y) { return Mix(Hex(0xFFFFFF), Hex(0xEDE6DD), (y - (cy - face)) / (2 * face)); });
    // Twelve marks, the quarters longer.
    for (int k = 0; k < 12; ++k) {
        const float a = static_cast<float>(k) * pi / 6;
        // Marks 0, 3, 6 and 9 are the long ones.
        const float len = (k % 3 == 0 ? 0.2f : 0.11f) * face;
        const float ox = std::sin(a), oy = -std::cos(a);
        // The mark's centre is pulled in by half its length, so long and short marks all end at
        // 0.86 of the face's radius and the long ones reach further inwards.
        const float mx = cx + ox * (face * 0.86f - len / 2),
                    my = cy - s * 0.01f + oy * (face * 0.86f - len / 2);
        p.Paint(
            [&](float x, float y) {
                // Distance to the mark's segment along the radius.
                const float u = (x - mx) * ox + (y - my) * oy, v = (x - mx) * -oy + (y - my) * ox;
                // u runs along the radius and v across it; the larger excess over the half sizes
                // gives a thin bar with square ends.
                return Cover(std::max(std::abs(u) - len / 2, std::abs(v) - s * 0.012f));
            },
            Hex(0x5A3B2E));
    }
    // The hand, from the centre towards two o'clock, and its hub.
    const float ha = pi / 3, hl = face * 0.72f;
    const float hx = std::sin(ha), hy = -std::cos(ha);
    p.Paint(
        [&](float x, float y) {
            // The same turned axes as for the marks, but measured from the face's centre.
            const float u = (x - cx) * hx + (y - (cy - s * 0.01f)) * hy;
            const float v = (x - cx) * -hy + (y - (cy - s * 0.01f)) * hx;
            // Shifting u by half the length makes the hand run from 0 to hl, starting at the
            // centre instead of being centred on it.
            return Cover(std::max(std::abs(u - hl / 2) - hl / 2, std::abs(v) - s * 0.018f));
        },
        Hex(0xE8453C));
    // Covers the square end of the hand.
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, cy - s * 0.01f, s * 0.045f)); },
            Hex(0x5A3B2E));
    // Shine on the rim.
    p.Paint([&](float x,
                float y) { return Cover(SdCircle(x, y, cx - r * 0.55f, cy - r * 0.55f, s * 0.04f)) * 0.7f; },
            C{1, 1, 1, 1});
}

// Just a box in the shared style; no lettering is painted here.
void DrawLogo(Bitmap& img) {
    DrawBox(img, {0.3f, 0.1f, 0.05f, 0.3f, Hex(0xFFF1C4), Hex(0xFFC86B), Hex(0xE58E3A), Hex(0xC96F2A), 3,
                  0.45f, 0.05f});
}

// --- the lucky wheel and the daily reward ---------------------------------------------------

// Eight sectors counter-clockwise from the one centred at the top (as the wheel's sector table
// counts them), a gold rim with a peg on every sector edge, and a hub.
void DrawSpinWheel(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    // Room round the disc for its shadow, which turns with it.
    const float cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 * 0.96f;
    const float pi = std::numbers::pi_v<float>;
    // Index 0 is the sector centred at the top and the rest follow counter-clockwise, so
    // reordering the colours moves them round the wheel.
    const C colours[8] = {Hex(0xFF6B6B), Hex(0xFFD166), Hex(0x5CC8FF), Hex(0x9BE27C),
                          Hex(0xC792EA), Hex(0xFF9F43), Hex(0x4ECDC4), Hex(0xF78FB3)};
    const float rim = r * 0.09f, face = r - rim;
    // Shadow, then the rim.
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, cy + r * 0.02f, r)) * 0.35f; },
            C{0, 0, 0, 1});
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, cy, r)); },
            [&](float, float y) { return Mix(Hex(0xFFE08A), Hex(0xD99A1E), (y - cy + r) / (2 * r)); });
    // The sectors: angle measured counter-clockwise from the right with y up.
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, cy, face)); },
            [&](float x, float y) {
                // y is negated because it points down in the bitmap, while the angle is meant to
                // grow counter-clockwise.
                float a = std::atan2(-(y - cy), x - cx) * 180 / pi;  // degrees, y up
                // Sector 0 spans 67.5 to 112.5 degrees, so rel is the angle past its start. Adding
                // 720 keeps fmod's input positive for negative angles. The top, 90 degrees, gives
                // 22.5 and sector 0; the left, 180, gives 112.5 and sector 2; the right, 0, gives
                // 292.5 and sector 6.
                float rel = std::fmod(a - 67.5f + 720.0f, 360.0f);
                // The clamp guards the array against a rel that rounds up to 360.
                const int i = std::clamp(static_cast<int>(rel / 45.0f), 0, 7);
                const float d = std::hypot(x - cx, y - cy) / face;
                // Lighter towards the rim, with a thin light line on each sector edge.
                const float edge =
                    std::min(std::fmod(rel, 45.0f), 45.0f - std::fmod(rel, 45.0f)) * pi / 180 * d * face;
                C c = Mix(Shade(colours[i], 0.88f), Shade(colours[i], 1.12f), d);
                // edge is the arc length in pixels to the nearest sector border, not an angle, so
                // the line keeps the same width from hub to rim. On a 512 picture it reaches about
                // 2.7 pixels to each side.
                if (edge < std::max(1.5f, face * 0.012f)) c = Mix(c, Hex(0xFFF8E7), 0.85f);
                return c;
            });
    // Pegs on the rim at every sector edge.
    for (int k = 0; k < 8; ++k) {
        // The same 67.5 degree start and 45 degree step as the sectors, so the pegs stay on the
        // dividing lines. The minus sign on the sine below turns y back to pointing down.
        const float a = (67.5f + 45.0f * static_cast<float>(k)) * pi / 180;
        const float px = cx + std::cos(a) * (r - rim / 2), py = cy - std::sin(a) * (r - rim / 2);
        p.Paint(
            [&](float x, float y) { return Cover(SdCircle(x, y, px, py, rim * 0.42f)); },
            [&](float, float y) { return Mix(Hex(0xFFFFFF), Hex(0xC9C3B8), (y - py + rim) / (2 * rim)); });
    }
    // The hub.
    const float hub = r * 0.16f;
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, cy, hub)); },
            [&](float, float y) { return Mix(Hex(0xFFF1C4), Hex(0xE2A93A), (y - cy + hub) / (2 * hub)); });
    p.Paint([&](float x, float y) { return Cover(std::abs(SdCircle(x, y, cx, cy, hub)) - 1.2f); },
            Hex(0xB07A1A));
}

// A rounded pin whose tip points down onto the wheel's rim.
void DrawSpinPointer(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    // The head starts two pixels below the top, and the tip likewise ends two pixels above the
    // bottom. At 80 by 110 the head has radius 28.8 and its centre at y = 30.8.
    const float cx = w / 2, head = w * 0.36f, hy = head + 2;
    auto shape = [&](float x, float y) {
        const float circle = SdCircle(x, y, cx, hy, head);
        // The tip: a triangle from the circle's sides down to the bottom centre.
        const float t = std::clamp((y - hy) / (h - 2 - hy), 0.0f, 1.0f);
        // Narrows evenly from the head's full radius at its centre line to nothing at the tip.
        const float half = head * (1 - t);
        // Above the head's centre and below the tip the triangle does not exist; the huge distance
        // lets the circle win in the union.
        const float tri = (y < hy || y > h - 2) ? 1e6f : std::abs(x - cx) - half;
        return std::min(circle, tri);
    };
    // Sampling the shape at a shifted point moves it the other way, so this shadow falls 1.5
    // pixels to the right and 2 down.
    p.Paint([&](float x, float y) { return Cover(shape(x - 1.5f, y - 2)) * 0.35f; }, C{0, 0, 0, 1});
    p.Paint([&](float x, float y) { return Cover(shape(x, y)); },
            [&](float, float y) { return Mix(Hex(0xFF8A80), Hex(0xD7263D), y / h); });
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, cx, hy, head * 0.38f)); }, Hex(0xFFF3E0));
}

// A white ring holding a green tick.
void DrawCheckMark(Bitmap& img) {
    Painter p(img);
    // Everything is placed from the smaller side with the centre at s / 2 on both axes, so the
    // mark is centred only on a square picture, which its base size is.
    const float s = static_cast<float>(std::min(img.width, img.height));
    const float c = s / 2, r = s / 2 - 1;
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, c, c, r)); }, Hex(0xFFFFFF));
    p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, c, c, r * 0.84f)); },
            [&](float, float y) { return Mix(Hex(0x8EE06A), Hex(0x3FA535), y / s); });
    // Distance to a line segment; holding t between 0 and 1 gives the stroke round ends. The two
    // end points must differ, since their squared distance is the divisor.
    auto segment = [](float x, float y, float ax, float ay, float bx, float by) {
        const float ex = bx - ax, ey = by - ay;
        const float t = std::clamp(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        return std::hypot(x - (ax + ex * t), y - (ay + ey * t));
    };
    const float stroke = s * 0.07f;
    p.Paint(
        [&](float x, float y) {
            // A short stroke down and a longer one up, sharing the point (0.44, 0.68) so that the
            // joint is rounded and has no gap.
            const float d = std::min(segment(x, y, s * 0.28f, s * 0.52f, s * 0.44f, s * 0.68f),
                                     segment(x, y, s * 0.44f, s * 0.68f, s * 0.73f, s * 0.34f));
            return Cover(d - stroke);
        },
        Hex(0xFFFFFF));
}
// A thought bubble: a round cloud with two small puffs trailing down to the left.
void DrawWishBubble(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    auto shape = [&](float x, float y) {
        const float body = SdCircle(x, y, w * 0.55f, h * 0.58f, w * 0.38f);
        const float puff1 = SdCircle(x, y, w * 0.2f, h * 0.2f, w * 0.09f);
        const float puff2 = SdCircle(x, y, w * 0.09f, h * 0.07f, w * 0.05f);
        return std::min({body, puff1, puff2});
    };
    // The outline shapes are three pixels larger and painted first, so a ring of that width is
    // left around each part after the fill.
    p.Paint([&](float x, float y) { return Cover(shape(x, y) - 3.0f); }, Hex(0x8A7A6A, 0.55f));
    p.Paint([&](float x, float y) { return Cover(shape(x, y)); },
            [&](float, float y) { return Mix(Hex(0xFFFFFF), Hex(0xEAF2FA), y / h); });
}

// A shallow straw nest seen from the side: a brown bowl with lighter straw strokes.
void DrawEggNest(Bitmap& img) {
    Painter p(img);
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    auto bowl = [&](float x, float y) {
        // u and v measure the point in units of the ellipse's half axes, so the outline is where
        // their length is 1. The return line scales that by w * 0.2 to get a rough pixel distance:
        // the sign is exact, the size only approximate.
        const float u = (x - w / 2) / (w * 0.47f), v = (y - h * 0.55f) / (h * 0.38f);
        return (std::sqrt(u * u + v * v) - 1) * w * 0.2f;
    };
    p.Paint([&](float x, float y) { return Cover(bowl(x, y)); },
            [&](float, float y) { return Mix(Hex(0xC98F4A), Hex(0x8A5A2B), y / h); });
    for (int k = 0; k < 9; ++k) {
        // Nine straws spread from 0.16 to 0.84 of the width; k % 4 steps the row through 0.35,
        // 0.40, 0.45 and 0.50 of the height, so neighbours do not line up.
        const float cy = h * (0.35f + 0.05f * static_cast<float>(k % 4));
        const float cx = w * (0.16f + 0.085f * static_cast<float>(k));
        p.Paint(
            [&](float x, float y) {
                return Cover(SdRoundRect(x, y, cx, cy, w * 0.07f, h * 0.025f, h * 0.02f)) * 0.8f;
            },
            Hex(0xF0C77A));
    }
}

enum class EggPattern { Freckles, Dots, Zigzag, Stars };
struct EggLook {
    C top, bottom, edge, mark;
    EggPattern pattern;
};

// An egg's outline in one picture: an ellipse whose half-width grows downwards.
struct EggShape {
    float w, cx, cy, ry, rx, edge;
    explicit EggShape(const Bitmap& img) {
        w = static_cast<float>(img.width);
        const float h = static_cast<float>(img.height);
        cx = w / 2;
        cy = h * 0.54f;
        ry = h * 0.44f;
        rx = w * 0.44f;
        edge = std::max(1.5f, w * 0.03f);
    }
    // Signed distance (about pixels) to the shell.
    float Shell(float x, float y) const {
        const float v = (y - cy) / ry;
        const float u = (x - cx) / (rx * (0.84f + 0.16f * std::clamp(v, -1.0f, 1.0f)));
        return (std::sqrt(u * u + v * v) - 1) * std::min(rx, ry);
    }
    // Coverage of the shell's inside, clear of its edge: where the pattern may go.
    float Inside(float x, float y) const { return Cover(Shell(x, y) + edge * 1.5f); }
};

// The marks of the egg's star on its shell.
void PaintEggPattern(Painter& p, const EggShape& egg, const EggLook& look) {
    switch (look.pattern) {
        case EggPattern::Freckles:
            for (int k = 0; k < 7; ++k) {
                const float fx = egg.cx + egg.rx * 0.55f * std::sin(static_cast<float>(k) * 2.4f);
                const float fy = egg.cy + egg.ry * (-0.45f + 0.15f * static_cast<float>(k));
                const float r = egg.w * (0.025f + 0.01f * static_cast<float>(k % 3));
                p.Paint([&](float x, float y) { return Cover(SdCircle(x, y, fx, fy, r)) * egg.Inside(x, y); },
                        look.mark);
            }
            break;
        case EggPattern::Dots:
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 3; ++col) {
                    const float fx =
                        egg.cx + egg.rx * (-0.5f + 0.5f * static_cast<float>(col) + 0.25f * (row % 2));
                    const float fy = egg.cy + egg.ry * (-0.55f + 0.42f * static_cast<float>(row));
                    const float r = egg.w * 0.075f;
                    p.Paint(
                        [&](float x, float y) { return Cover(SdCircle(x, y, fx, fy, r)) * egg.Inside(x, y); },
                        look.mark);
                }
            break;
        case EggPattern::Zigzag:
            for (float band : {-0.1f, 0.38f}) {
                const float by = egg.cy + egg.ry * band, amp = egg.ry * 0.09f, period = egg.w * 0.22f,
                            thick = egg.ry * 0.07f;
                p.Paint(
                    [&](float x, float y) {
                        const float phase = std::fmod(std::abs(x - egg.cx) / period, 1.0f);
                        const float zig = by + amp * (std::abs(phase * 4 - 2) - 1);
                        return Cover(std::abs(y - zig) - thick) * egg.Inside(x, y);
                    },
                    look.mark);
            }
            break;
        case EggPattern::Stars:
            for (int k = 0; k < 4; ++k) {
                const float fx = egg.cx + egg.rx * (k % 2 ? 0.35f : -0.3f);
                const float fy = egg.cy + egg.ry * (-0.35f + 0.32f * static_cast<float>(k));
                const float r = egg.w * (k == 1 ? 0.13f : 0.1f);
                p.Paint(
                    [&](float x, float y) {
                        return Cover(SdStar(x, y, fx, fy, r, r * 0.45f, 5)) * egg.Inside(x, y);
                    },
                    look.mark);
            }
            break;
    }
}

// An egg standing up, narrower at the top, with a shine and its star's pattern on the shell.
void DrawEgg(Bitmap& img, const EggLook& look) {
    Painter p(img);
    const EggShape egg(img);
    p.Paint([&](float x, float y) { return Cover(egg.Shell(x, y)); }, look.edge);
    p.Paint(
        [&](float x, float y) { return Cover(egg.Shell(x, y) + egg.edge); },
        [&](float, float y) { return Mix(look.top, look.bottom, (y - (egg.cy - egg.ry)) / (2 * egg.ry)); });
    PaintEggPattern(p, egg, look);
    // The shine, top left.
    const float cx = egg.cx, cy = egg.cy, rx = egg.rx, ry = egg.ry;
    p.Paint(
        [&](float x, float y) {
            const float u = (x - (cx - rx * 0.38f)) / (rx * 0.16f), v = (y - (cy - ry * 0.5f)) / (ry * 0.22f);
            return Cover((std::sqrt(u * u + v * v) - 1) * rx * 0.16f) * 0.7f;
        },
        Hex(0xFFFFFF));
}

EggLook EggLookOf(const std::string& n) {
    if (n == Art::kEggRare)
        return {Hex(0xA8E0FF), Hex(0x3E8EDB), Hex(0x245C99), Hex(0xFFFFFF, 0.9f), EggPattern::Dots};
    if (n == Art::kEggEpic)
        return {Hex(0xD4B0FF), Hex(0x7A45C9), Hex(0x4E2A86), Hex(0xFF8AD0), EggPattern::Zigzag};
    if (n == Art::kEggLegendary)
        return {Hex(0xFFF1A0), Hex(0xF0A81C), Hex(0xA8680E), Hex(0xFFFFFF, 0.95f), EggPattern::Stars};
    return {Hex(0xFFF8EC), Hex(0xE6D2B0), Hex(0x9C8364), Hex(0xA8754A, 0.8f), EggPattern::Freckles};
}

// Sizes of the frames, buttons and bars, with their nine-slice borders; false if `n` is not one.
bool FrameInfo(const std::string& n, Platform::PictureInfo& info) {
    if (n == Art::kTile) {
        info.baseWidth = info.baseHeight = 128;
        info.overlayRaise = kTileFaceRaise;
        info.overlaySize = kTileIconSize;
    } else if (n == Art::kFocusRing) {
        info.baseWidth = 128;
        info.baseHeight = 96;
        info.border = 46;
    } else if (n == Art::kTileShadow || n == Art::kTileFocus) {
        info.baseWidth = info.baseHeight = 128;
    } else if (n == Art::kPanel) {
        info.baseWidth = info.baseHeight = 160;
        info.border = 56;
    } else if (n == Art::kPanelDark || n == Art::kTraySlot || n == Art::kPanelHeader) {
        info.baseWidth = info.baseHeight = 96;
        info.border = 36;
    } else if (n == Art::kTray) {
        info.baseWidth = 256;
        info.baseHeight = 128;
        info.border = 52;
    } else if (n.rfind("button_", 0) == 0 && n != Art::kButtonRound) {
        info.baseWidth = 192;
        info.baseHeight = 104;
        info.border = 48;
    } else if (n == Art::kProgressBack || n == Art::kProgressFill || n == Art::kTimeFillLow) {
        info.baseWidth = 96;
        info.baseHeight = 40;
        info.border = 19;
    } else if (n == Art::kToggleOn || n == Art::kToggleOff) {
        info.baseWidth = 120;
        info.baseHeight = 64;
    } else {
        return false;
    }
    return true;
}

// Sizes of the sprites and icons; false if `n` is not one.
bool IconInfo(const std::string& n, Platform::PictureInfo& info) {
    if (n == Art::kButtonRound || n == Art::kBadge || n == Art::kCoin || n == Art::kHeart ||
        n == Art::kHand || n == Art::kStar || n == Art::kCircle || n == Art::kSparkle || n == Art::kGlow ||
        n == Art::kTrayWarning || n == Art::kBell || n == Art::kStopwatch) {
        info.baseWidth = info.baseHeight = 128;
    } else if (n == Art::kSpinWheel || n == Art::kCheckMark) {
        info.baseWidth = info.baseHeight = n == Art::kSpinWheel ? 512 : 96;
    } else if (n == Art::kSpinPointer) {
        info.baseWidth = 80;
        info.baseHeight = 110;
    } else if (n == Art::kConfetti) {
        info.baseWidth = 32;
        info.baseHeight = 20;
    } else if (n == Art::kWishBubble) {
        info.baseWidth = info.baseHeight = 128;
    } else if (n == Art::kEggNest) {
        info.baseWidth = 192;
        info.baseHeight = 96;
    } else if (n == Art::kEggCommon || n == Art::kEggRare || n == Art::kEggEpic || n == Art::kEggLegendary) {
        info.baseWidth = 104;
        info.baseHeight = 128;
    } else {
        return false;
    }
    return true;
}

// Backgrounds (made at the screen's size), flat fills and the logo; false if `n` is not one.
bool SceneryInfo(const std::string& n, Platform::PictureInfo& info) {
    if (n == Art::kBgMeadow || n == Art::kBgFarm || n == Art::kBgSky) {
        info.baseWidth = 720;
        info.baseHeight = 1280;
        info.fullScreen = true;
    } else if (n == Art::kLogo) {
        info.baseWidth = 400;
        info.baseHeight = 200;
        info.border = 70;
    } else if (n == Art::kWhite) {
        info.baseWidth = info.baseHeight = 8;
        info.flat = Platform::Color::White();
    } else if (n == Art::kDim) {
        info.baseWidth = info.baseHeight = 8;
        info.flat = kDimColour;
    } else {
        return false;
    }
    return true;
}

// The frames, buttons and bars that widgets stretch (most of them nine-sliced): true if `n`
// is one of them and was drawn.
bool DrawFrame(Bitmap& img, const std::string& n) {
    if (n == Art::kTile) {
        DrawTile(img);
    } else if (n == Art::kTileShadow) {
        DrawBox(img, {0.2f, 0, 0.08f, 0.4f, C{0, 0, 0, 0}, C{0, 0, 0, 0}, C{0, 0, 0, 0}, C{0, 0, 0, 0}, 0, 0,
                      0.08f});
    } else if (n == Art::kTray) {
        DrawBox(img, {0.3f, 0.1f, 0.04f, 0.35f, Hex(0xB77B4B), Hex(0x9A6238), Hex(0x74452A), Hex(0x5E3820), 3,
                      0.18f, 0.03f});
        DrawTrayWell(img);
    } else if (n == Art::kTraySlot) {
        DrawBox(img, {0.22f, 0, 0, 0, Hex(0x6E4027, 0.75f), Hex(0x8A5634, 0.6f), C{}, Hex(0x5A331E, 0.6f), 2,
                      0, 0.03f});
    } else if (n == Art::kPanel) {
        DrawBox(img, {0.25f, 0.05f, 0.05f, 0.35f, Hex(0xFFF9EA), Hex(0xFCE9C4), Hex(0xE0A76A), Hex(0xC98B4B),
                      5, 0.3f, 0.05f});
    } else if (n == Art::kPanelDark) {
        DrawBox(img, {0.3f, 0, 0, 0, Hex(0x3B2F4F, 0.78f), Hex(0x2A2138, 0.78f), C{}, C{1, 1, 1, 0.25f}, 2,
                      0.1f, 0.02f});
    } else if (n == Art::kPanelHeader) {
        DrawBox(img, {0.3f, 0.1f, 0.04f, 0.3f, Hex(0xFF9DB5), Hex(0xF26D8F), Hex(0xC94C6C), Hex(0xB23E5D), 3,
                      0.35f, 0.04f});
    } else if (n == Art::kButtonGreen) {
        DrawButton(img, 0x9BE27C, 0x5DBB46, 0x3E8A2F);
    } else if (n == Art::kButtonBlue) {
        DrawButton(img, 0x8AD4FF, 0x3F9BE8, 0x2B6FB3);
    } else if (n == Art::kButtonOrange) {
        DrawButton(img, 0xFFD27A, 0xF7A031, 0xC8741B);
    } else if (n == Art::kButtonRed) {
        DrawButton(img, 0xFF9A92, 0xEE5A55, 0xB83A38);
    } else if (n == Art::kButtonGrey) {
        DrawButton(img, 0xE3E0DC, 0xB9B4AE, 0x8D8882);
    } else if (n == Art::kButtonRound) {
        DrawBox(img, {0.5f, 0.1f, 0.05f, 0.3f, Hex(0xFFFFFF), Hex(0xF3E9DA), Hex(0xD2B48C), Hex(0xB8976C),
                      2.5f, 0.4f, 0.05f});
    } else if (n == Art::kToggleOn || n == Art::kToggleOff) {
        DrawToggle(img, n == Art::kToggleOn);
    } else if (n == Art::kProgressBack) {
        DrawPill(img, Hex(0x6B4A33, 0.55f), Hex(0x4E3424, 0.55f), Hex(0x3E2A1C, 0.5f), 0);
    } else if (n == Art::kProgressFill) {
        DrawPill(img, Hex(0xB6EE6A), Hex(0x63C33B), Hex(0x4C9A2C), 0.45f);
    } else if (n == Art::kTileFocus) {
        DrawTileFocus(img);
    } else if (n == Art::kFocusRing) {
        DrawFocusRing(img);
    } else if (n == Art::kTimeFillLow) {
        DrawPill(img, Hex(0xFFA08F), Hex(0xE8453C), Hex(0xB8302A), 0.45f);
    } else {
        return false;
    }
    return true;
}

// The sprites and icons drawn at their own size: true if `n` is one of them and was drawn.
bool DrawIcon(Bitmap& img, const std::string& n) {
    if (n == Art::kBadge) {
        DrawCircleSprite(img, Hex(0xFF6B6B), Hex(0xE03C3C), 0.02f);
        Painter(img).Paint(
            [&](float x, float y) {
                const float s = static_cast<float>(img.width);
                return Cover(std::abs(SdCircle(x, y, s / 2, s / 2, s / 2 - 1 - s * 0.03f)) - s * 0.03f);
            },
            Hex(0xFFFFFF));
    } else if (n == Art::kCircle) {
        DrawCircleSprite(img, C{1, 1, 1, 1}, C{1, 1, 1, 1}, 0.15f);
    } else if (n == Art::kGlow) {
        DrawCircleSprite(img, C{1, 1, 1, 0.9f}, C{1, 1, 1, 0}, 0.9f);
    } else if (n == Art::kSparkle) {
        DrawSparkle(img);
    } else if (n == Art::kCoin) {
        DrawCoin(img);
    } else if (n == Art::kHeart) {
        DrawHeart(img);
    } else if (n == Art::kHand) {
        DrawHand(img);
    } else if (n == Art::kTrayWarning) {
        DrawTrayWarning(img);
    } else if (n == Art::kConfetti) {
        DrawConfetti(img);
    } else if (n == Art::kStar) {
        DrawStar(img, Hex(0xFFF08A), Hex(0xFFB627));
    } else if (n == Art::kBell) {
        DrawBell(img);
    } else if (n == Art::kStopwatch) {
        DrawStopwatch(img);
    } else if (n == Art::kSpinWheel) {
        DrawSpinWheel(img);
    } else if (n == Art::kSpinPointer) {
        DrawSpinPointer(img);
    } else if (n == Art::kCheckMark) {
        DrawCheckMark(img);
    } else if (n == Art::kWishBubble) {
        DrawWishBubble(img);
    } else if (n == Art::kEggNest) {
        DrawEggNest(img);
    } else if (n == Art::kEggCommon || n == Art::kEggRare || n == Art::kEggEpic || n == Art::kEggLegendary) {
        DrawEgg(img, EggLookOf(n));
    } else {
        return false;
    }
    return true;
}

// Whole-screen backgrounds, flat fills and the logo: true if `n` is one of them and was drawn.
bool DrawScenery(Bitmap& img, const std::string& n) {
    if (n == Art::kDim) {
        Painter(img).Paint([](float, float) { return 1.0f; },
                           C{kDimColour.r, kDimColour.g, kDimColour.b, kDimColour.a});
    } else if (n == Art::kWhite) {
        Painter(img).Paint([](float, float) { return 1.0f; }, C{1, 1, 1, 1});
    } else if (n == Art::kBgMeadow) {
        DrawBackground(img, false);
    } else if (n == Art::kBgFarm) {
        DrawBackground(img, true);
    } else if (n == Art::kBgSky) {
        Painter(img).PaintRows(
            [](float, float) { return 1.0f; },
            [&](float y) { return Mix(Hex(0xAEDCFA), Hex(0xFFE3EC), y / static_cast<float>(img.height)); });
    } else if (n == Art::kLogo) {
        DrawLogo(img);
    } else {
        return false;
    }
    return true;
}

}  // namespace

Platform::PictureInfo GameArt::Info(const std::string& n) const {
    Platform::PictureInfo i;
    i.known = FrameInfo(n, i) || IconInfo(n, i) || SceneryInfo(n, i);
    return i;
}

Bitmap GameArt::Draw(const std::string& n, int width, int height) const {
    if (!Info(n).known || width <= 0 || height <= 0) return {};
    Bitmap img(width, height);
    // A known name none of these draws (a "button_" name with no colour) stays transparent.
    if (!DrawFrame(img, n) && !DrawIcon(img, n)) DrawScenery(img, n);
    return img;
}

// From here on, Pictures asks this GameArt for pictures by name. The object has no state of its
// own in the methods above, so one shared instance is enough.
void InstallGameArt() {
    Platform::Pictures::SetProvider(std::make_shared<GameArt>());
}

}  // namespace Content
