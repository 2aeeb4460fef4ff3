#include "puzzle/layout_designer.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "platform/random.h"
#include "puzzle/bots.h"
#include "puzzle/deal.h"
#include "puzzle/solver.h"

namespace Puzzle {

const char* ToString(Symmetry symmetry) {
    switch (symmetry) {
        case Symmetry::Mirror:
            return "mirror";
        case Symmetry::Rotational:
            return "rotational";
        case Symmetry::None:
            return "none";
    }
    return "none";
}

std::optional<Symmetry> SymmetryFromName(std::string_view name) {
    if (name == "mirror") return Symmetry::Mirror;
    if (name == "rotational") return Symmetry::Rotational;
    if (name == "none") return Symmetry::None;
    return std::nullopt;
}

namespace {

// Positions on the half-unit lattice: a tile is two steps wide, so layers can sit half a tile off
// the layer beneath.
struct Half {
    int x = 0;
    int y = 0;
    auto operator<=>(const Half&) const = default;
};
using Layer = std::set<Half>;
using Bitmap = std::vector<std::string>;

// ----------------------------------------------------------------------------------------------
// Shape families, drawn row by row from the top at one cell a tile. Each picture is coarse on
// purpose: at eight tiles across a board only reads as a shape when its outline is simple.

struct Family {
    const char* name;
    bool mirror;      // the picture reads the same mirrored left to right
    bool rotational;  // ... and turned half a turn
    std::vector<Bitmap> pictures;
};

const std::vector<Family>& PictureFamilies() {
    static const std::vector<Family> families = {
        {"heart",
         true,
         false,
         {{".XX.XX.", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX..", "...X..."},
          {".XX..XX.", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", ".XXXXXX.", "..XXXX..", "...XX..."},
          {"XX.XX", "XXXXX", ".XXX.", "..X.."}}},
        {"letter",
         true,
         false,
         {{"..XX..", ".XXXX.", "XX..XX", "XXXXXX", "XX..XX", "XX..XX"},
          {"XXXXXX", "XXXXXX", "..XX..", "..XX..", "..XX..", "..XX.."},
          {"XX..XX", "XX..XX", "XX..XX", "XX..XX", "XXXXXX", ".XXXX."},
          {"XX...XX", "XXX.XXX", "XXXXXXX", "XX.X.XX", "XX...XX", "XX...XX"},
          {"XX...XX", "XX...XX", "XX.X.XX", "XXXXXXX", "XXX.XXX", "XX...XX"},
          {"XX..XX", "XX..XX", ".XXXX.", "..XX..", "..XX..", "..XX.."},
          {"XXXXXX", "XX..XX", "XX..XX", "XX..XX", "XXXXXX"}}},
        {"letter",
         true,
         true,
         {{"XX..XX", "XX..XX", "XXXXXX", "XXXXXX", "XX..XX", "XX..XX"},
          {"XX..XX", ".XXXX.", "..XX..", ".XXXX.", "XX..XX"},
          {"XXXXXXX", "XXXXXXX", "XX...XX", "XX...XX", "XXXXXXX", "XXXXXXX"}}},
        {"letter",
         false,
         true,
         {{"XXXXXX", "XXXXXX", "...XX.", "..XX..", ".XX...", "XXXXXX", "XXXXXX"},
          {".XXXXX", "XX....", ".XXXX.", "....XX", "XXXXX."},
          {"XX..XX", "XXX.XX", "XXXXXX", "XX.XXX", "XX..XX"}}},
        {"animal",
         true,
         false,
         {{"X....X", "XX..XX", "XXXXXX", "X.XX.X", "XXXXXX", ".XXXX."},                   // cat
          {".XXXX.", "XX..XX", "XXXXXX", "XXXXXX", ".XXXX.", "..XX.."},                   // owl
          {"XX...XX", "XXX.XXX", "XXXXXXX", ".XXXXX.", "XXXXXXX", "XXX.XXX", "XX...XX"},  // butterfly
          {"X.XX.X", ".XXXX.", "XXXXXX", ".XXXX.", "XXXXXX", "X.XX.X"},                   // beetle
          {"..XX..", ".XXXX.", "XXXXXX", "XXXXXX", "X.XX.X", "..XX.."}}},                 // frog
        {"animal",
         false,
         false,
         {{"...XXX..", ".XXXXXX.", "XXXXXXXX", "XXXXXXX.", "XXXXXXXX", ".XXXXXX.", "...XXX.."},  // fish
          {".XX.....", "XXXX....", ".XXXXXXX", "..XXXXXX", "..XXXXX.", "...X.X.."},              // bird
          {"..XXXX..", ".XXXXXX.", "XXXXXXXX", "XXXXXXXX", ".X.XX.X.", "XX....XX"},              // turtle
          {"X.X...", "X.X...", "XXX...", "XXXXXX", "XXXXXX", ".XXXXX", ".X..X."},                // rabbit
          {"..XXX...", ".XX.XX..", "XX.X.XX.", "XX...XX.", ".XXXXXXX", "XXXXXXXX"},              // snail
          {".XX.....", "XXXX....", ".XX.....", ".XXXXXX.", "XXXXXXXX", ".XXXXXX."}}},            // duck
        {"letter",
         false,
         false,
         {{"XX....", "XX....", "XX....", "XX....", "XXXXXX", "XXXXXX"},
          {"XXXXX.", "XX..XX", "XXXXX.", "XX....", "XX...."},
          {"XXXXXX", "XX....", "XXXX..", "XX....", "XX...."},
          {"XXXXX.", "XX..XX", "XXXXX.", "XX.XX.", "XX..XX"}}},
    };
    return families;
}

// Shapes worked out from a size rather than drawn.
Layer Geometric(const std::string& kind, int w, int h, std::mt19937_64& rng) {
    Layer out;
    auto put = [&](int c, int r) { out.insert({2 * c, -2 * r}); };
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    if (kind == "pyramid") {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) put(c, r);
    } else if (kind == "ring") {
        const int t = std::uniform_int_distribution<int>(1, 2)(rng);
        const bool round = rng() % 2 == 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const bool edge = r < t || c < t || r >= h - t || c >= w - t;
                const bool corner = round && (r == 0 || r == h - 1) && (c == 0 || c == w - 1);
                if (edge && !corner) put(c, r);
            }
    } else if (kind == "diamond") {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (std::abs(c - cx) / (cx + 0.5) + std::abs(r - cy) / (cy + 0.5) <= 1.05) put(c, r);
    } else if (kind == "round") {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const double dx = (c - cx) / (cx + 0.5), dy = (r - cy) / (cy + 0.5);
                if (dx * dx + dy * dy <= 1.1) put(c, r);
            }
    } else if (kind == "stairs") {
        // Steps up on both sides: a stepped pyramid seen from the front.
        for (int r = 0; r < h; ++r) {
            const int reach = static_cast<int>(std::ceil((r + 1) * (cx + 0.5) / h));
            for (int c = 0; c < w; ++c)
                if (std::abs(c - cx) < reach + 0.01) put(c, r);
        }
    } else if (kind == "cross") {
        const int arm = std::max(2, w / 3);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (std::abs(c - cx) < arm / 2.0 + 0.6 || std::abs(r - cy) < arm / 2.0 + 0.6) put(c, r);
    } else if (kind == "hourglass") {
        for (int r = 0; r < h; ++r) {
            const double half = std::max(1.0, std::abs(r - cy) / (cy + 0.5) * (cx + 0.5) + 0.5);
            for (int c = 0; c < w; ++c)
                if (std::abs(c - cx) < half) put(c, r);
        }
    } else if (kind == "staircase") {
        // One flight of steps: the family that has no mirror.
        for (int r = 0; r < h; ++r) {
            const int reach = std::max(1, static_cast<int>(std::ceil((r + 1) * static_cast<double>(w) / h)));
            for (int c = 0; c < std::min(w, reach + 1); ++c) put(c, r);
        }
    }
    return out;
}

Layer FromBitmap(const Bitmap& picture) {
    Layer out;
    for (std::size_t r = 0; r < picture.size(); ++r)
        for (std::size_t c = 0; c < picture[r].size(); ++c)
            if (picture[r][c] == 'X') out.insert({2 * static_cast<int>(c), -2 * static_cast<int>(r)});
    return out;
}

struct Box {
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
};
Box BoxOf(const std::vector<Layer>& layers) {
    Box b{1 << 20, -(1 << 20), 1 << 20, -(1 << 20)};
    for (const Layer& l : layers)
        for (const Half& p : l) {
            b.minX = std::min(b.minX, p.x);
            b.maxX = std::max(b.maxX, p.x);
            b.minY = std::min(b.minY, p.y);
            b.maxY = std::max(b.maxY, p.y);
        }
    return b;
}

// The image of a point under the symmetry about the layout's centre (sums of the box's edges
// keep it on the lattice).
Half Image(Half p, Symmetry s, const Box& b) {
    if (s == Symmetry::Mirror) return {b.minX + b.maxX - p.x, p.y};
    if (s == Symmetry::Rotational) return {b.minX + b.maxX - p.x, b.minY + b.maxY - p.y};
    return p;
}

Layer Symmetrised(const Layer& layer, Symmetry s) {
    if (s == Symmetry::None) return layer;
    const Box b = BoxOf({layer});
    Layer out = layer;
    for (const Half& p : layer) out.insert(Image(p, s, b));
    return out;
}

bool IsSymmetric(const std::vector<Layer>& layers, Symmetry s) {
    if (s == Symmetry::None) return true;
    const Box b = BoxOf(layers);
    for (const Layer& l : layers)
        for (const Half& p : l)
            if (!l.contains(Image(p, s, b))) return false;
    return true;
}

Layer Shift(const Layer& layer, int dx, int dy) {
    Layer out;
    for (const Half& p : layer) out.insert({p.x + dx, p.y + dy});
    return out;
}

bool Has(const Layer& l, int x, int y) {
    return l.contains({x, y});
}

// ----------------------------------------------------------------------------------------------
// Ways to raise layers over a base, as the hand-made levels do. Each returns the layers, bottom
// first, stopping early when nothing more can rest on the last.

using Style = std::vector<Layer> (*)(const Layer&, int);

std::vector<Layer> Pyramid(const Layer& base, int layers) {
    std::vector<Layer> out{base};
    while (static_cast<int>(out.size()) < layers) {
        Layer next;
        for (const Half& p : out.back())
            if (Has(out.back(), p.x + 2, p.y) && Has(out.back(), p.x, p.y - 2) &&
                Has(out.back(), p.x + 2, p.y - 2))
                next.insert({p.x + 1, p.y - 1});
        if (next.empty()) break;
        out.push_back(std::move(next));
    }
    return out;
}

std::vector<Layer> Ridge(const Layer& base, int layers) {
    std::vector<Layer> out{base};
    while (static_cast<int>(out.size()) < layers) {
        Layer next;
        for (const Half& p : out.back())
            if (Has(out.back(), p.x + 2, p.y)) next.insert({p.x + 1, p.y});
        if (next.empty()) break;
        out.push_back(std::move(next));
    }
    return out;
}

std::vector<Layer> Echo(const Layer& base, int layers) {
    std::vector<Layer> out{base};
    for (int k = 1; static_cast<int>(out.size()) < layers; ++k) {
        const int d = k % 2 == 1 ? 1 : 0;
        Layer next;
        for (const Half& p : Shift(base, d, -d)) {
            int support = 0;
            for (int sx = -1; sx <= 1; ++sx)
                for (int sy = -1; sy <= 1; ++sy) support += Has(out.back(), p.x + sx, p.y + sy) ? 1 : 0;
            if (support >= 2) next.insert(p);
        }
        if (next.empty() || k > layers + 2) break;
        out.push_back(std::move(next));
    }
    return out;
}

Layer Erode(const Layer& l) {
    Layer out;
    for (const Half& p : l)
        if (Has(l, p.x + 2, p.y) && Has(l, p.x - 2, p.y) && Has(l, p.x, p.y + 2) && Has(l, p.x, p.y - 2))
            out.insert(p);
    return out;
}

std::vector<Layer> Shrink(const Layer& base, int layers) {
    std::vector<Layer> out{base};
    while (static_cast<int>(out.size()) < layers) {
        const Layer& below = out.back();
        Layer next;
        if (out.size() % 2 == 1) {
            for (const Half& p : below)
                if (Has(below, p.x + 2, p.y) && Has(below, p.x, p.y - 2) && Has(below, p.x + 2, p.y - 2))
                    next.insert({p.x + 1, p.y - 1});
        } else {
            next = Erode(below);
        }
        if (next.empty()) break;
        out.push_back(std::move(next));
    }
    return out;
}

std::vector<Layer> Spire(const Layer& base, int layers) {
    std::vector<Layer> out{base};
    while (static_cast<int>(out.size()) < layers) {
        const Layer& below = out.back();
        Layer next;
        for (const Half& p : below) {
            if (out.size() % 2 == 1) {
                if (Has(below, p.x + 2, p.y)) next.insert({p.x + 1, p.y});
            } else if (Has(below, p.x, p.y - 2)) {
                next.insert({p.x, p.y - 1});
            }
        }
        if (next.empty()) break;
        out.push_back(std::move(next));
    }
    return out;
}

// One layer over another: half a tile in on both axes where four carry it, half a tile across
// or down where two do, or straight on top of the tiles whose four neighbours are there.
Layer RaiseStep(const Layer& below, int kind) {
    Layer next;
    if (kind == 3) return Erode(below);
    for (const Half& p : below) {
        if (kind == 0 && Has(below, p.x + 2, p.y) && Has(below, p.x, p.y - 2) && Has(below, p.x + 2, p.y - 2))
            next.insert({p.x + 1, p.y - 1});
        if (kind == 1 && Has(below, p.x + 2, p.y)) next.insert({p.x + 1, p.y});
        if (kind == 2 && Has(below, p.x, p.y - 2)) next.insert({p.x, p.y - 1});
    }
    return next;
}

struct NamedStyle {
    const char* name;
    Style style;
};
constexpr NamedStyle kStyles[] = {
    {"pyramid", Pyramid}, {"ridge", Ridge}, {"echo", Echo}, {"shrink", Shrink}, {"spire", Spire}};

// Two tiles of one layer sit side by side (or half a tile off) when they are at most a tile apart.
bool Near(const Half& a, const Half& b) {
    return !(a == b) && std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2;
}

// A tile with no neighbour in its layer reads as a stray, unless it is a whole layer (a cap), and
// a bottom layer in pieces reads as noise.
bool ReadsWell(const std::vector<Layer>& layers) {
    for (const Layer& l : layers) {
        if (l.size() == 1) continue;
        for (const Half& p : l) {
            bool neighbour = false;
            for (int dx = -2; dx <= 2 && !neighbour; ++dx)
                for (int dy = -2; dy <= 2 && !neighbour; ++dy)
                    neighbour = Near(p, {p.x + dx, p.y + dy}) && Has(l, p.x + dx, p.y + dy);
            if (!neighbour) return false;
        }
    }
    const Layer& base = layers.front();
    Layer seen{*base.begin()};
    std::vector<Half> todo{*base.begin()};
    while (!todo.empty()) {
        const Half p = todo.back();
        todo.pop_back();
        for (int dx = -2; dx <= 2; dx += 2)
            for (int dy = -2; dy <= 2; dy += 2) {
                const Half q{p.x + dx, p.y + dy};
                if (Has(base, q.x, q.y) && seen.insert(q).second) todo.push_back(q);
            }
    }
    return seen.size() == base.size();
}

// Whether a tile has another resting on it.
bool Carries(const std::vector<Layer>& layers, std::size_t layer, const Half& p) {
    if (layer + 1 >= layers.size()) return false;
    for (const Half& q : layers[layer + 1])
        if (std::abs(q.x - p.x) < 2 && std::abs(q.y - p.y) < 2) return true;
    return false;
}

// Takes tiles that carry nothing off the top until the count is a multiple of three, a whole
// orbit of the symmetry at a time so the layout stays symmetric. False when no such orbits add up.
bool FixCount(std::vector<Layer>& layers, Symmetry s) {
    int total = 0;
    for (const Layer& l : layers) total += static_cast<int>(l.size());
    int extra = total % 3;
    const Box box = BoxOf(layers);
    for (std::size_t li = layers.size(); li-- > 0 && extra > 0;) {
        Layer& l = layers[li];
        std::vector<Half> ordered(l.begin(), l.end());
        // Nearest the centre first: a missing tile there is hidden under the layer's neighbours.
        const double cx = (box.minX + box.maxX) / 2.0, cy = (box.minY + box.maxY) / 2.0;
        std::sort(ordered.begin(), ordered.end(), [&](const Half& a, const Half& b) {
            const double da = std::abs(a.x - cx) + std::abs(a.y - cy),
                         db = std::abs(b.x - cx) + std::abs(b.y - cy);
            return da != db ? da < db : a < b;
        });
        for (const Half& p : ordered) {
            if (extra == 0) break;
            if (!l.contains(p) || Carries(layers, li, p)) continue;
            const Half q = Image(p, s, box);
            const int orbit = q == p ? 1 : 2;
            if (orbit > extra || (orbit == 2 && (!l.contains(q) || Carries(layers, li, q)))) continue;
            if (static_cast<int>(l.size()) <= orbit) continue;
            l.erase(p);
            l.erase(q);
            extra -= orbit;
        }
    }
    return extra == 0;
}

int DistinctIcons(int count, double rate) {
    return DistinctIconCount(count, static_cast<float>(rate));
}

// A two-decimal repeatRate that deals exactly `icons` distinct icons over `count` tiles.
std::optional<float> RepeatRateFor(int count, int icons) {
    const int triples = count / 3;
    icons = std::min(icons, triples);
    const double guess = std::round((1.0 - static_cast<double>(icons) / triples) * 100) / 100;
    for (int step = 0; step < 100; ++step)
        for (const double rate : {guess + step / 100.0, guess - step / 100.0}) {
            const double r = std::round(rate * 100) / 100;
            if (r >= 0 && r <= 1 && DistinctIcons(count, r) == icons) return static_cast<float>(r);
        }
    return std::nullopt;
}

LevelTemplate ToTemplate(const std::vector<Layer>& layers, float shuffleRate) {
    LevelTemplate level;
    level.shuffleRate = shuffleRate;
    level.maxStackCount = 7;
    level.cellMoveSpeed = 20;
    const Box b = BoxOf(layers);
    const double cx = (b.minX + b.maxX) / 2.0, cy = (b.minY + b.maxY) / 2.0;
    const int top = static_cast<int>(layers.size()) - 1;
    // Nearest layer first, each row by row from the top left: the order the board collects its
    // tiles in, which the deal follows.
    for (int li = top; li >= 0; --li) {
        std::vector<Half> ordered(layers[static_cast<std::size_t>(li)].begin(),
                                  layers[static_cast<std::size_t>(li)].end());
        std::sort(ordered.begin(), ordered.end(),
                  [](const Half& a, const Half& c) { return a.y != c.y ? a.y > c.y : a.x < c.x; });
        for (const Half& p : ordered) {
            TemplateTile t;
            t.x = static_cast<float>((p.x - cx) / 2.0);
            t.y = static_cast<float>((p.y - cy) / 2.0);
            t.z = static_cast<float>((top - li) / 10.0);
            level.tiles.push_back(t);
        }
    }
    return level;
}

// Boards the camera fit keeps readable on a portrait phone, in tiles.
constexpr double kMaxBoardWidth = 8;
constexpr double kMaxBoardHeight = 8;

}  // namespace

namespace {

// A whole number in lo ... hi from the draft's own random stream (each draw a fresh
// distribution, so a draft replays from its seed).
int Pick(std::mt19937_64& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// The shape of the bottom layer: one of the pictures whose symmetry fits the target, or a
// geometric figure. Empty when none fits this draw; `family` is what the shape is of.
Layer DrawBaseShape(const DesignTarget& target, std::mt19937_64& rng, std::string& family) {
    const char* geometric[] = {"pyramid", "ring",  "diamond",   "round",
                               "stairs",  "cross", "hourglass", "staircase"};
    if (Pick(rng, 0, 2) == 0) {
        std::vector<const Family*> fitting;
        for (const Family& f : PictureFamilies()) {
            const bool fits = target.symmetry == Symmetry::Mirror       ? f.mirror
                              : target.symmetry == Symmetry::Rotational ? f.rotational
                                                                        : !f.mirror && !f.rotational;
            if (fits) fitting.push_back(&f);
        }
        if (fitting.empty()) return {};
        const Family& f =
            *fitting[static_cast<std::size_t>(Pick(rng, 0, static_cast<int>(fitting.size()) - 1))];
        family = f.name;
        return FromBitmap(
            f.pictures[static_cast<std::size_t>(Pick(rng, 0, static_cast<int>(f.pictures.size()) - 1))]);
    }
    const int kinds = target.symmetry == Symmetry::None ? 8 : 7;
    std::string kind = geometric[Pick(rng, target.symmetry == Symmetry::None ? 4 : 0, kinds - 1)];
    const int w = Pick(rng, 4, 8), h = Pick(rng, 4, 8);
    family = kind == "staircase" ? "stairs" : kind;
    return Geometric(kind, w, h, rng);
}

// Bites and windows, a whole orbit of the symmetry at a time, make two layouts of one family
// differ.
void BiteWindows(Layer& base, Symmetry symmetry, std::mt19937_64& rng) {
    for (int bites = Pick(rng, 0, 3); bites > 0 && base.size() > 16; --bites) {
        const Box b = BoxOf({base});
        const int x = b.minX + 2 * Pick(rng, 0, (b.maxX - b.minX) / 2),
                  y = b.minY + 2 * Pick(rng, 0, (b.maxY - b.minY) / 2);
        const int w = 2 * Pick(rng, 0, 1), h = 2 * Pick(rng, 0, 1);
        for (int dx = 0; dx <= w; dx += 2)
            for (int dy = 0; dy <= h; dy += 2) {
                base.erase({x + dx, y + dy});
                base.erase(Image({x + dx, y + dy}, symmetry, b));
            }
    }
}

// The layers stacked on the base by one of the styles, or each raised its own way (far more
// distinct stacks than one rule for all); `styleName` says which. Fewer than asked for when
// the stack cannot go higher.
std::vector<Layer> RaiseLayers(const Layer& base, int wanted, std::mt19937_64& rng, std::string& styleName) {
    if (Pick(rng, 0, 1) == 0) {
        const NamedStyle& style = kStyles[Pick(rng, 0, static_cast<int>(std::size(kStyles)) - 1)];
        styleName = style.name;
        return style.style(base, wanted);
    }
    std::vector<Layer> layers = {base};
    styleName = "mixed";
    while (static_cast<int>(layers.size()) < wanted) {
        Layer next = RaiseStep(layers.back(), Pick(rng, 0, 3));
        if (next.empty()) break;
        layers.push_back(std::move(next));
    }
    return layers;
}

// Whether the stack can be the target's board: its layers, symmetry and count (evened out to
// triples), a shape that reads well, and a size the camera fit keeps readable.
bool FitsTheTarget(std::vector<Layer>& layers, const DesignTarget& target) {
    if (static_cast<int>(layers.size()) != target.layers) return false;
    if (!IsSymmetric(layers, target.symmetry)) return false;
    int count = 0;
    for (const Layer& l : layers) count += static_cast<int>(l.size());
    if (std::abs(count - target.tiles) > target.tileSlack * target.tiles) return false;
    if (!FixCount(layers, target.symmetry) || !IsSymmetric(layers, target.symmetry)) return false;
    if (!ReadsWell(layers)) return false;
    const Box b = BoxOf(layers);
    return (b.maxX - b.minX) / 2.0 + 1 <= kMaxBoardWidth && (b.maxY - b.minY) / 2.0 + 1 <= kMaxBoardHeight;
}

}  // namespace

std::optional<DesignDraft> DraftLayout(const DesignTarget& target, std::uint64_t seed, int iconTableSize) {
    std::mt19937_64 rng(seed);
    // Draws until one shape fits; each draw is cheap next to judging a candidate.
    for (int attempt = 0; attempt < 60; ++attempt) {
        std::string family;
        Layer base = DrawBaseShape(target, rng, family);
        if (base.empty()) continue;
        base = Symmetrised(base, target.symmetry);
        BiteWindows(base, target.symmetry, rng);
        std::string styleName;
        std::vector<Layer> layers = RaiseLayers(base, target.layers, rng, styleName);
        if (!FitsTheTarget(layers, target)) continue;
        DesignDraft draft;
        draft.level = ToTemplate(layers, target.shuffleRate);
        const int n = static_cast<int>(draft.level.tiles.size());
        if (n > kMaxTemplateTiles || n < 9) continue;
        const auto rate = RepeatRateFor(n, std::min(iconTableSize, std::max(3, n / 3 / 2)));
        if (!rate) continue;
        draft.level.repeatRate = *rate;
        draft.family = family;
        draft.style = styleName;
        return draft;
    }
    return std::nullopt;
}

// ------------------------------------------------------------------------------------------------

std::vector<LayoutCell> LayoutCells(const LevelTemplate& level) {
    int deepest = 0;
    for (const TemplateTile& t : level.tiles) deepest = std::max(deepest, t.GetDeep());
    std::vector<LayoutCell> cells;
    cells.reserve(level.tiles.size());
    for (const TemplateTile& t : level.tiles)
        cells.push_back({static_cast<int>(std::lround(t.x * 4)), static_cast<int>(std::lround(t.y * 4)),
                         deepest - t.GetDeep()});
    return cells;
}

double LayoutDifference(const LevelTemplate& a, const LevelTemplate& b) {
    const std::vector<LayoutCell> ca = LayoutCells(a), cb = LayoutCells(b);
    const std::size_t larger = std::max(ca.size(), cb.size());
    if (larger == 0) return 0;
    // No shift can match more cells of a layer than the smaller of the two layers holds.
    std::map<int, std::pair<int, int>> perLayer;
    for (const LayoutCell& c : ca) ++perLayer[c.layer].first;
    for (const LayoutCell& c : cb) ++perLayer[c.layer].second;
    int bound = 0;
    for (const auto& [layer, n] : perLayer) bound += std::min(n.first, n.second);
    if (1.0 - static_cast<double>(bound) / static_cast<double>(larger) >= kNearCopyDifference)
        return 1.0 - static_cast<double>(bound) / static_cast<double>(larger);
    std::set<std::tuple<int, int, int>> inB;
    for (const LayoutCell& c : cb) inB.insert({c.qx, c.qy, c.layer});
    int best = 0;
    // Both layouts are centred on their boxes, so the best match lies within two tiles of no shift.
    for (const int mirror : {1, -1})
        for (int dx = -8; dx <= 8; ++dx)
            for (int dy = -8; dy <= 8; ++dy) {
                int same = 0;
                for (const LayoutCell& c : ca)
                    same += inB.contains({mirror * c.qx + dx, c.qy + dy, c.layer}) ? 1 : 0;
                best = std::max(best, same);
            }
    return 1.0 - static_cast<double>(best) / static_cast<double>(larger);
}

double PlayerWinRate(const LevelTemplate& level, int deals, double skill) {
    if (deals <= 0) return 0;
    const PuzzleModel model = PuzzleModel::FromTemplate(level);
    int wins = 0;
    for (int s = 0; s < deals; ++s) {
        Platform::SeededRandom dealt(static_cast<std::uint64_t>(s));
        const auto deal = DealPlayableIcons(level, dealt);
        if (!deal) continue;
        SkillBot player(skill, static_cast<std::uint64_t>(s));
        wins += PlayOut(model, deal->icons, player).won ? 1 : 0;
    }
    return static_cast<double>(wins) / deals;
}

Verdict Judge(const LevelTemplate& level, const DesignTarget& target, const JudgeOptions& options) {
    Verdict v;
    v.deals = options.deals;
    const std::vector<std::string> problems = ValidateTemplate(level, options.iconTableSize);
    v.sound = problems.empty();
    if (!v.sound) {
        v.reason = problems.front();
        return v;
    }
    // The cheap measures first: most candidates miss the target and need no proof.
    v.quickWinRate = PlayerWinRate(level, options.quickDeals, options.skill);
    if (std::abs(v.quickWinRate - target.winRate) > target.tolerance) {
        v.reason = fmt::format("win rate {:.2f} over {} deals, target {:.2f}", v.quickWinRate,
                               options.quickDeals, target.winRate);
        return v;
    }
    v.winRate = PlayerWinRate(level, options.deals, options.skill);
    if (std::abs(v.winRate - target.winRate) > target.tolerance) {
        v.reason = fmt::format("win rate {:.2f} over {} deals, target {:.2f}", v.winRate, options.deals,
                               target.winRate);
        return v;
    }
    const PuzzleModel model = PuzzleModel::FromTemplate(level);
    for (int s = 0; s < options.deals; ++s) {
        Platform::SeededRandom first(static_cast<std::uint64_t>(s));
        const auto icons = DealIcons(level, first);
        const SolveOutcome outcome =
            icons ? Solve(model, *icons, options.solveBudget).outcome : SolveOutcome::Unknown;
        if (outcome == SolveOutcome::Winnable) {
            ++v.winnable;
            continue;
        }
        ++(outcome == SolveOutcome::Unwinnable ? v.lost : v.unproven);
        // The game deals again when its quick check proves a deal lost; what it then hands out
        // must be winnable.
        Platform::SeededRandom dealt(static_cast<std::uint64_t>(s));
        const auto game = DealPlayableIcons(level, dealt);
        if (game && Solve(model, game->icons, options.solveBudget).outcome == SolveOutcome::Winnable)
            ++v.covered;
    }
    const int needed = static_cast<int>(std::ceil(options.minProvenShare * options.deals - 1e-9));
    if (v.winnable < needed) {
        v.reason = fmt::format("{} of {} deals proven winnable", v.winnable, options.deals);
        return v;
    }
    if (v.winnable + v.covered < options.deals) {
        v.reason =
            fmt::format("{} deal(s) the re-deal does not save", options.deals - v.winnable - v.covered);
        return v;
    }
    v.kept = true;
    return v;
}

std::uint64_t CandidateSeed(std::uint64_t seed, int candidate) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(candidate) + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

// Aims the icon count at the target: more distinct icons make a board harder. A search over
// the count with the quick measure, then the full judging of the best.
JudgedCandidate Judged(const DesignTarget& target, std::uint64_t seed, const JudgeOptions& options) {
    JudgedCandidate out;
    out.draft = DraftLayout(target, seed, options.iconTableSize);
    if (!out.draft) {
        out.verdict.reason = "no shape fits the target";
        return out;
    }
    LevelTemplate& level = out.draft->level;
    const int n = static_cast<int>(level.tiles.size());
    // A board that stays too easy with every icon in play is made harder by mixing its layers'
    // icons more, a step at a time.
    for (const double extraShuffle : {0.0, 0.15, 0.3}) {
        // Two decimals, as the file keeps it, so the deals judged are the deals shipped.
        level.shuffleRate = static_cast<float>(
            std::round(std::min(0.7, static_cast<double>(target.shuffleRate) + extraShuffle) * 100) / 100);
        int lo = std::min(6, n / 3), hi = std::min(options.iconTableSize, n / 3);
        int bestIcons = lo;
        double bestMiss = 2, bestRate = 0;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const auto rate = RepeatRateFor(n, mid);
            if (!rate) break;
            level.repeatRate = *rate;
            const double w = PlayerWinRate(level, options.quickDeals, options.skill);
            if (std::abs(w - target.winRate) < bestMiss) {
                bestMiss = std::abs(w - target.winRate);
                bestIcons = mid;
                bestRate = w;
            }
            if (w > target.winRate)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        level.repeatRate = RepeatRateFor(n, bestIcons).value_or(level.repeatRate);
        if (bestMiss <= target.tolerance || bestRate < target.winRate) break;
    }
    out.verdict = Judge(level, target, options);
    return out;
}

}  // namespace

JudgedCandidate JudgeCandidate(const DesignTarget& target, std::uint64_t seed, int candidate,
                               const JudgeOptions& options) {
    JudgedCandidate out = Judged(target, CandidateSeed(seed, candidate), options);
    out.index = candidate;
    return out;
}

std::optional<DesignResult> KeepFirst(std::vector<JudgedCandidate>& judged,
                                      const std::vector<const LevelTemplate*>& existing,
                                      const std::vector<std::string>& takenNames, std::uint64_t seed) {
    for (JudgedCandidate& j : judged) {
        if (!j.draft || !j.verdict.kept) continue;
        const bool copy = std::any_of(existing.begin(), existing.end(), [&](const LevelTemplate* other) {
            return LayoutDifference(j.draft->level, *other) < kNearCopyDifference;
        });
        if (copy) continue;
        DesignResult result;
        result.seed = CandidateSeed(seed, j.index);
        result.level = std::move(j.draft->level);
        result.family = j.draft->family;
        result.style = j.draft->style;
        result.level.name = DesignName(result.family, result.seed, takenNames);
        result.tried = j.index + 1;
        result.verdict = j.verdict;
        return result;
    }
    return std::nullopt;
}

std::optional<DesignResult> DesignLevel(const DesignTarget& target, std::uint64_t seed,
                                        const std::vector<const LevelTemplate*>& existing,
                                        const std::vector<std::string>& takenNames,
                                        const DesignOptions& options, int firstCandidate) {
    const int threads = std::max(1, options.threads);
    const int batch = std::max(1, options.batch);
    for (int first = firstCandidate; first < options.maxCandidates; first += batch) {
        const int count = std::min(batch, options.maxCandidates - first);
        std::vector<JudgedCandidate> judged(static_cast<std::size_t>(count));
        std::atomic<int> next{0};
        auto work = [&] {
            for (int k = next++; k < count; k = next++)
                judged[static_cast<std::size_t>(k)] = JudgeCandidate(target, seed, first + k, options.judge);
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < std::min(threads, count); ++t) pool.emplace_back(work);
        work();
        for (std::thread& t : pool) t.join();
        // In candidate order, so the same seed keeps the same candidate on any number of threads.
        if (auto result = KeepFirst(judged, existing, takenNames, seed)) return result;
    }
    return std::nullopt;
}

std::string DesignName(const std::string& family, std::uint64_t seed, const std::vector<std::string>& taken) {
    static const std::vector<std::string> first = {
        "Sunny",   "Mossy",  "Quiet",  "Golden", "Windy",  "Misty",  "Twin",   "Old",   "Little", "Tall",
        "Hidden",  "Silver", "Clover", "Apple",  "Honey",  "Maple",  "Willow", "Amber", "Velvet", "Morning",
        "Evening", "Rainy",  "Frosty", "Summer", "Autumn", "Spring", "Winter", "Lucky", "Merry",  "Gentle",
        "Bright",  "Cozy",   "Berry",  "Pebble", "Daisy",  "Meadow", "River",  "Cloud", "Starry", "Rosy"};
    static const std::map<std::string, std::vector<std::string>> second = {
        {"pyramid", {"Pyramid", "Hill", "Mound", "Terrace", "Haystack", "Summit"}},
        {"ring", {"Ring", "Wreath", "Well", "Pond", "Circle", "Courtyard"}},
        {"diamond", {"Diamond", "Kite", "Gem", "Crystal", "Lantern", "Jewel"}},
        {"round", {"Moon", "Pond", "Sun", "Button", "Pie", "Wheel"}},
        {"stairs", {"Stairs", "Steps", "Terraces", "Ladder", "Slope", "Peaks"}},
        {"cross", {"Crossing", "Square", "Plaza", "Junction", "Cross", "Market"}},
        {"hourglass", {"Hourglass", "Bow", "Spindle", "Mill", "Windmill", "Sandglass"}},
        {"heart", {"Heart", "Valentine", "Locket", "Sweetheart", "Keepsake", "Promise"}},
        {"letter", {"Letter", "Sign", "Banner", "Gate", "Arch", "Tower"}},
        {"animal",
         {"Kitten", "Owl", "Butterfly", "Fish", "Bird", "Turtle", "Bunny", "Snail", "Duckling", "Beetle"}},
    };
    const auto it = second.find(family);
    const std::vector<std::string>& nouns = it == second.end() ? second.at("pyramid") : it->second;
    std::mt19937_64 rng(seed);
    for (int attempt = 0; attempt < 400; ++attempt) {
        const std::string& a = first[rng() % first.size()];
        const std::string& b = nouns[rng() % nouns.size()];
        std::string name = a + " " + b;
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
    }
    // Every pair taken: number the name, which stays unique.
    for (int k = 2;; ++k) {
        std::string name = fmt::format("{} {} {}", first[seed % first.size()], nouns[seed % nouns.size()], k);
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
    }
}

std::string TemplateJson(const LevelTemplate& level) {
    std::string out = fmt::format(
        R"({{"name":"{}","repeatRate":{},"shuffleRate":{},"maxStackCount":{},"cellMoveSpeed":{},"tiles":[)",
        level.name, std::round(static_cast<double>(level.repeatRate) * 100) / 100,
        std::round(static_cast<double>(level.shuffleRate) * 100) / 100, level.maxStackCount,
        static_cast<double>(level.cellMoveSpeed));
    for (std::size_t i = 0; i < level.tiles.size(); ++i) {
        const TemplateTile& t = level.tiles[i];
        out += fmt::format(R"({}{{"x":{},"y":{},"z":{},"size":[{},{}]}})", i == 0 ? "" : ",",
                           std::round(static_cast<double>(t.x) * 1000) / 1000,
                           std::round(static_cast<double>(t.y) * 1000) / 1000, t.GetDeep() / 10.0,
                           static_cast<double>(t.size.x), static_cast<double>(t.size.y));
    }
    out += "]}\n";
    return out;
}

}  // namespace Puzzle
