#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/perf_counters.h"
#include "platform/pictures.h"
#include "platform/render.h"
#include "platform/sdl/sdl_backend_impl.h"
#include "platform/ui.h"

namespace Platform {

using namespace Sdl;

void SdlBackend::Impl::Copy(const Region& r, SDL_FRect dst, Color c, float angle, bool flip,
                            const SDL_Rect* src) {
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
    if ((angle != 0 || flip) && r.inAtlas && !src) {
        // Turned and mirrored pictures come from pictures made once at whole degrees; the
        // software renderer would make a turned copy at every draw (a walking pet tilts all
        // the time). Less than half a degree off upright draws the picture itself.
        const int degrees = ((static_cast<int>(std::lround(angle)) % 360) + 360) % 360;
        if (degrees == 0 && !flip) return Copy(r, dst, c);
        if (const Region* t = atlas->Turned(r, degrees, flip)) {
            // The turned picture is at the base picture's scale, centred where it was.
            const float kx = dst.w / static_cast<float>(r.rect.w), ky = dst.h / static_cast<float>(r.rect.h);
            const float w = static_cast<float>(t->rect.w) * kx, h = static_cast<float>(t->rect.h) * ky;
            return Copy(*t, {dst.x + (dst.w - w) / 2, dst.y + (dst.h - h) / 2, w, h}, c);
        }
    }
    if (r.opaque) SDL_SetTextureBlendMode(r.texture, c.a < 0.999f ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(r.texture, ToByte(c.r), ToByte(c.g), ToByte(c.b));
    SDL_SetTextureAlphaMod(r.texture, ToByte(c.a));
    const SDL_Rect& s = src ? *src : r.rect;
    PerfCounters::CountDrawCall();
    if (angle == 0 && !flip && std::abs(dst.w - static_cast<float>(s.w)) < 0.5f &&
        std::abs(dst.h - static_cast<float>(s.h)) < 0.5f) {
        const bool plain = !r.opaque && !src && ToByte(c.a) == 255 && cr == 255 && cg == 255 && cb == 255;
        CopySameSize(r, s, dst, plain);
    } else if (angle == 0 && !flip) {
        if (!CopyClippedScaled(r.texture, s, dst)) SDL_RenderCopyF(renderer, r.texture, &s, &dst);
    } else
        SDL_RenderCopyExF(renderer, r.texture, &s, &dst, angle, nullptr,
                          flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

// Same size: a plain copy on whole pixels (the fast path of software drawing). plain: drawn
// untinted at full alpha, where only the edges of a picture with an opaque middle need blending.
void SdlBackend::Impl::CopySameSize(const Region& r, const SDL_Rect& s, SDL_FRect dst, bool plain) {
    const SDL_Rect d{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)), s.w, s.h};
    const SDL_Rect* core = plain ? OpaqueCore(r) : nullptr;
    if (!core) {
        SDL_RenderCopy(renderer, r.texture, &s, &d);
        return;
    }
    // Blending a pixel of full alpha leaves exactly that pixel, so the picture's opaque middle
    // is copied without blending (a row copy) and only the frame around it blends.
    const int cx = core->x, cy = core->y, cw = core->w, ch = core->h;
    const SDL_Rect parts[4][2] = {
        {{s.x, s.y, s.w, cy}, {d.x, d.y, s.w, cy}},
        {{s.x, s.y + cy + ch, s.w, s.h - cy - ch}, {d.x, d.y + cy + ch, s.w, s.h - cy - ch}},
        {{s.x, s.y + cy, cx, ch}, {d.x, d.y + cy, cx, ch}},
        {{s.x + cx + cw, s.y + cy, s.w - cx - cw, ch}, {d.x + cx + cw, d.y + cy, s.w - cx - cw, ch}},
    };
    for (const auto& [ps, pd] : parts)
        if (ps.w > 0 && ps.h > 0) SDL_RenderCopy(renderer, r.texture, &ps, &pd);
    SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_NONE);
    const SDL_Rect ms{s.x + cx, s.y + cy, cw, ch}, md{d.x + cx, d.y + cy, cw, ch};
    SDL_RenderCopy(renderer, r.texture, &ms, &md);
    SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
}

// The software renderer scales a copy that reaches past the edges of the screen through a
// scratch picture of the copy's whole size, made and freed in the frame: a background zoomed to
// three times the screen made one of 30 MB. A copy larger than the screen is cut to its visible
// part here, the source by whole pixels, so the scratch is never needed; the cut edges may sit
// a fraction of a source pixel off, which only a passing zoom shows.
bool SdlBackend::Impl::CopyClippedScaled(SDL_Texture* texture, const SDL_Rect& s, SDL_FRect dst) {
    SDL_Rect view{};
    SDL_RenderGetViewport(renderer, &view);
    // The renderer places a copy on whole pixels by dropping the fraction.
    const SDL_Rect d{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                     static_cast<int>(dst.h)};
    if (d.w <= 0 || d.h <= 0 || s.w <= 0 || s.h <= 0) return false;
    const SDL_Rect screen{0, 0, view.w, view.h};
    if (static_cast<long long>(d.w) * d.h <= static_cast<long long>(view.w) * view.h) return false;
    SDL_Rect seen;
    if (!SDL_IntersectRect(&d, &screen, &seen)) return true;  // nothing of it shows
    const double kx = static_cast<double>(s.w) / d.w, ky = static_cast<double>(s.h) / d.h;
    const int x0 = std::clamp(static_cast<int>(std::floor((seen.x - d.x) * kx)), 0, s.w - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor((seen.y - d.y) * ky)), 0, s.h - 1);
    const int x1 = std::clamp(static_cast<int>(std::ceil((seen.x + seen.w - d.x) * kx)), x0 + 1, s.w);
    const int y1 = std::clamp(static_cast<int>(std::ceil((seen.y + seen.h - d.y) * ky)), y0 + 1, s.h);
    const SDL_Rect part{s.x + x0, s.y + y0, x1 - x0, y1 - y0};
    SDL_RenderCopy(renderer, texture, &part, &seen);
    return true;
}

namespace {
// The largest rectangle of fully opaque pixels (by area), in the picture's own pixels; empty
// when there is none worth a copy of its own.
SDL_Rect LargestOpaqueRect(const Bitmap& b) {
    SDL_Rect best{0, 0, 0, 0};
    std::vector<int> height(static_cast<std::size_t>(b.width) + 1, 0), stack;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x)
            height[static_cast<std::size_t>(x)] =
                b.At(x, y).a == 255 ? height[static_cast<std::size_t>(x)] + 1 : 0;
        stack.clear();
        for (int x = 0; x <= b.width; ++x) {
            const int hx = height[static_cast<std::size_t>(x)];
            while (!stack.empty() && height[static_cast<std::size_t>(stack.back())] >= hx) {
                const int hh = height[static_cast<std::size_t>(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                if (hh * (x - left) > best.w * best.h) best = {left, y - hh + 1, x - left, hh};
            }
            stack.push_back(x);
        }
    }
    if (best.w < 16 || best.h < 16) return {0, 0, 0, 0};
    return best;
}
}  // namespace

const SDL_Rect* SdlBackend::Impl::OpaqueCore(const Region& r) {
    auto it = opaqueCores.find(&r);
    if (it == opaqueCores.end()) {
        const Bitmap* pixels = r.inAtlas ? atlas->ImageOf(r.key) : nullptr;
        it = opaqueCores.emplace(&r, pixels ? LargestOpaqueRect(*pixels) : SDL_Rect{0, 0, 0, 0}).first;
    }
    return it->second.w > 0 ? &it->second : nullptr;
}

void SdlBackend::Impl::NotePicture(const Region* r, const Bitmap& pixels) {
    if (r && !r->opaque) opaqueCores[r] = LargestOpaqueRect(pixels);
}

// Flat-colour pictures are filled rectangles: no texture, no scaling.
bool SdlBackend::Impl::FillFlat(const std::string& name, SDL_FRect d, Color c) {
    // True means the picture has been dealt with, even if it was too transparent for FillColour to
    // draw, so the caller must not go on to a texture.
    const std::optional<Color> flat = Pictures::Info(name).flat;
    if (!flat) return false;
    FillColour(*flat, d, c);
    return true;
}

// Multiplies the two colours channel by channel; a white base leaves c as it is. Translucent
// results mix with what is below because Init sets the renderer's draw blend mode to blend.
void SdlBackend::Impl::FillColour(Color base, SDL_FRect d, Color c) {
    const float a = base.a * c.a;
    if (a <= 0.001f) return;
    SDL_SetRenderDrawColor(renderer, ToByte(base.r * c.r), ToByte(base.g * c.g), ToByte(base.b * c.b),
                           ToByte(a));
    PerfCounters::CountDrawCall();
    SDL_RenderFillRectF(renderer, &d);
}

void SdlBackend::Impl::CopySliced(const Region& r, SDL_FRect d, Color c) {
    // The border is held to half the picture so that opposite corners cannot overlap: a border of
    // 20 on a picture 30 wide becomes 15.
    const int b = std::min({r.border, r.rect.w / 2, r.rect.h / 2});
    if (b <= 0) return Copy(r, d, c);
    // Corners keep their size unless the box is smaller than two corners.
    const float bw = std::min(static_cast<float>(b), d.w / 2), bh = std::min(static_cast<float>(b), d.h / 2);
    // The four edges per axis bound three columns and three rows. A picture 100 wide with border
    // 20, drawn 300 wide at x 0, has source edges 0, 20, 80, 100 and target edges 0, 20, 280, 300,
    // so only the middle 60 pixels stretch, to 260.
    const int sx[4] = {r.rect.x, r.rect.x + b, r.rect.x + r.rect.w - b, r.rect.x + r.rect.w};
    const int sy[4] = {r.rect.y, r.rect.y + b, r.rect.y + r.rect.h - b, r.rect.y + r.rect.h};
    const float dx[4] = {d.x, d.x + bw, d.x + d.w - bw, d.x + d.w};
    const float dy[4] = {d.y, d.y + bh, d.y + d.h - bh, d.y + d.h};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            SDL_Rect s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
            SDL_FRect o{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            // Middle pieces shrink to nothing when the corners meet, and those are skipped.
            if (s.w > 0 && s.h > 0 && o.w > 0 && o.h > 0) Copy(r, o, c, 0, false, &s);
        }
}

// A label, with an outline drawn first from a copy of it in the outline's colour. At scale 1
// it is copied pixel for pixel; other scales are passing animations.
void SdlBackend::Impl::DrawText(const TextTexture& t, const TextTexture* outline, float x, float y,
                                float alpha, float outlineAlpha, float scale) {
    auto place = [&](const TextTexture& tex, float px, float py) {
        PerfCounters::CountDrawCall();
        if (std::abs(scale - 1) < 0.01f) {
            const SDL_Rect d{static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)), tex.w,
                             tex.h};
            SDL_RenderCopy(renderer, tex.texture, nullptr, &d);
        } else {
            const SDL_FRect d{px, py, static_cast<float>(tex.w) * scale, static_cast<float>(tex.h) * scale};
            SDL_RenderCopyF(renderer, tex.texture, nullptr, &d);
        }
    };
    if (outline && outlineAlpha > 0.01f) {
        // The outline is a sixteenth of the drawn height and at least one pixel: a label 48 high
        // gets 3 pixels, one 10 high gets 1.
        const float o = std::max(1.0f, static_cast<float>(t.h) * scale / 16);
        SDL_SetTextureAlphaMod(outline->texture, ToByte(outlineAlpha * alpha));
        for (int k = 0; k < 8; ++k) {
            // Eight copies stand 45 degrees apart (0.785398 radians) on a circle of that radius.
            const float a = static_cast<float>(k) * 0.785398f;
            place(*outline, x + std::cos(a) * o, y + std::sin(a) * o);
        }
    }
    // Drawn last so that the label covers the middle of the outline copies. The alpha is set on
    // each call because the cached texture keeps the value of its previous use.
    SDL_SetTextureAlphaMod(t.texture, ToByte(alpha));
    place(t, x, y);
}

// Nine-sliced with corners at `scale` times their designed size; put together once at its
// final size, so a panel is one plain copy.
void SdlBackend::Impl::DrawSliced(const std::string& name, SDL_FRect d, Color col, float scale) {
    const Region* reg = Picture(name, d.w, d.h, scale);
    if (!reg) return;
    const int iw = static_cast<int>(std::lround(d.w)), ih = static_cast<int>(std::lround(d.h));
    const std::string key = reg->key + "=" + std::to_string(iw) + "x" + std::to_string(ih);
    const Region* whole = atlas->Find(key);
    if (!whole && iw > 0 && ih > 0 && sizes.ExactAllowed(name + "#sliced", key, [this](const std::string& k) {
            return atlas->Find(k) != nullptr;
        }))
        if (const Bitmap* base = atlas->ImageOf(reg->key)) {
            const Bitmap whole9 = NineSlice(*base, reg->border, iw, ih);
            whole = atlas->Add(key, whole9, 0);
            // A panel too large for the atlas keeps no copy of its pixels there.
            if (whole && !whole->inAtlas) NotePicture(whole, whole9);
        }
    if (whole)
        Copy(*whole, d, col);
    else
        CopySliced(*reg, d, col);
}

namespace {
// Scales only the alpha and leaves the colour alone.
Color Tinted(Color c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}
Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

void SdlBackend::Impl::DropLayerCache() {
    if (layerCache.texture) SDL_DestroyTexture(layerCache.texture);
    layerCache.texture = nullptr;
    layerCache.w = layerCache.h = 0;
    layerCache.still.Reset();
    layerCache.pictures.clear();
}

// The world is drawn far to near. What lies behind the first thing that moved or changed since
// the last frame is drawn once into a picture of the whole screen and copied from it until
// something there changes (a tile freed, shaken, picked or hidden, the camera moved, the window
// resized); what follows (flying coins, sparkles, a sliding tile) is drawn over it every frame.
// The picture is made on the same kind of surface the screen is, with the same drawing calls,
// so a copy of it is the same pixels a full draw would give.
void SdlBackend::Impl::DrawWorld(World& world) {
    Camera* cam = Camera::Main();
    const Color bg = cam ? cam->backgroundColor : Color{0.55f, 0.8f, 0.95f, 1};
    worldItems.clear();
    if (!cam) {
        ClearScreen(bg);
        return;
    }
    LayerCache& lc = layerCache;
    CollectWorldDrawItems(world, *cam, outW, outH, bg, lc.enabled, worldItems);
    if (!lc.enabled) {
        ClearScreen(bg);
        MarkHidden(0);
        DrawWorldItems(0);
        return;
    }
    const std::size_t n = worldItems.size();
    const StillLayer::Plan plan = lc.still.Decide(worldItems, outW, outH);
    std::size_t kept = plan.kept;
    if (plan.redraw > 0) kept = RedrawLayerCache(plan.redraw, bg);
    lc.still.FrameDone(worldItems, kept);
    if (kept > 0) {
        // What the cached picture shows is in use though it is not drawn again.
        atlas->Touch(lc.pictures);
        PerfCounters::CountDrawCall();
        SDL_RenderCopy(renderer, lc.texture, nullptr, nullptr);
    } else {
        ClearScreen(bg);
    }
    // A handful of moving things is not worth the search for what covers them.
    if (n - kept > 16) MarkHidden(kept);
    DrawWorldItems(kept);
}

void SdlBackend::Impl::ClearScreen(Color bg) {
    SDL_SetRenderDrawColor(renderer, ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), 255);
    SDL_RenderClear(renderer);
}

void SdlBackend::Impl::DrawWorldItems(std::size_t from, std::size_t to) {
    to = std::min(to, worldItems.size());
    for (std::size_t i = from; i < to; ++i)
        if (!worldItems[i].hidden) DrawWorldItem(*worldItems[i].renderer);
}

bool SdlBackend::Impl::MakeLayerTexture() {
    LayerCache& lc = layerCache;
    if (lc.texture && lc.w == outW && lc.h == outH) return true;
    if (lc.texture) SDL_DestroyTexture(lc.texture);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    // The software renderer blends into the picture exactly as into the window's own surface
    // only when both have one pixel layout.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (info.name && std::string(info.name) == "software")
        if (SDL_Surface* screen = SDL_GetWindowSurface(window)) format = screen->format->format;
    lc.texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, outW, outH);
    lc.w = outW;
    lc.h = outH;
    if (lc.texture) SDL_SetTextureBlendMode(lc.texture, SDL_BLENDMODE_NONE);
    return lc.texture != nullptr;
}

std::size_t SdlBackend::Impl::RedrawLayerCache(std::size_t still, Color bg) {
    LayerCache& lc = layerCache;
    if (!MakeLayerTexture() || SDL_SetRenderTarget(renderer, lc.texture) != 0) {
        // No pictures to draw into on this device: draw everything, every frame.
        Log::Warning("No cached layers: {0}", SDL_GetError());
        lc.enabled = false;
        return 0;
    }
    ClearScreen(bg);
    lc.pictures.clear();
    atlas->Record(&lc.pictures);
    MarkHidden(0);
    DrawWorldItems(0, still);
    atlas->Record(nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    lc.still.Drawn(worldItems, still, outW, outH);
    return still;
}

namespace {
bool Covered(const SDL_Rect& r, const std::vector<SDL_Rect>& covers) {
    // What is left of r once every cover is cut out of it; none left: covered.
    SDL_Rect left[64];
    int n = 1;
    left[0] = r;
    for (const SDL_Rect& c : covers) {
        SDL_Rect next[64];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const SDL_Rect& p = left[i];
            SDL_Rect cut;
            if (!SDL_IntersectRect(&p, &c, &cut)) {
                if (m == 64) return false;
                next[m++] = p;
                continue;
            }
            const SDL_Rect pieces[4] = {
                {p.x, p.y, p.w, cut.y - p.y},
                {p.x, cut.y + cut.h, p.w, p.y + p.h - cut.y - cut.h},
                {p.x, cut.y, cut.x - p.x, cut.h},
                {cut.x + cut.w, cut.y, p.x + p.w - cut.x - cut.w, cut.h},
            };
            for (const SDL_Rect& q : pieces)
                if (q.w > 0 && q.h > 0) {
                    if (m == 64) return false;  // too ragged to tell cheaply: call it seen
                    next[m++] = q;
                }
        }
        n = m;
        std::copy(next, next + m, left);
        if (n == 0) return true;
    }
    return n == 0;
}
}  // namespace

// Only sprites drawn unturned and pixel for pixel cover anything, and only with the part of
// their picture whose pixels are all opaque, at the whole pixels the copy puts them on; what
// they may hide is anything whose whole box (with its face, and a pixel to spare) is inside.
void SdlBackend::Impl::MarkHidden(std::size_t from) {
    hiddenSkipped = 0;
    for (WorldItem& it : worldItems) it.hidden = false;
    if (!cullHidden) return;
    Camera* cam = Camera::Main();
    const float ppu = static_cast<float>(outH) / (2 * cam->orthographicSize);
    occluders.clear();
    for (std::size_t i = worldItems.size(); i-- > from;) {
        auto* sr = dynamic_cast<SpriteRenderer*>(worldItems[i].renderer);
        if (!sr || sr->sprite.Empty()) continue;
        GameObject* g = sr->gameObject();
        if (g->Rotation() != 0 || sr->flipX) continue;
        const Vector3 sc = g->LossyScale();
        const float w = std::abs(sr->size.x * sc.x) * ppu, h = std::abs(sr->size.y * sc.y) * ppu;
        if (w < 0.5f || h < 0.5f) continue;
        const Vector3 sp = cam->WorldToScreenPoint(g->Position());
        const float cx = sp.x, cy = static_cast<float>(outH) - sp.y;
        const bool tile = sr->material == kTileMaterial;
        const PictureInfo info = Pictures::Info(sr->sprite.name);
        float top = cy - h / 2, bottom = cy + h / 2;
        float lft = cx - w / 2, rgt = cx + w / 2;
        if (tile && !sr->PropertyBlock().GetTexture("_MainTex1").Empty()) {
            const float iw = w * info.overlaySize, ih = h * info.overlaySize, iy = cy - h * info.overlayRaise;
            top = std::min(top, iy - ih / 2);
            bottom = std::max(bottom, iy + ih / 2);
            lft = std::min(lft, cx - iw / 2);
            rgt = std::max(rgt, cx + iw / 2);
        }
        const SDL_Rect box{static_cast<int>(std::floor(lft)) - 1, static_cast<int>(std::floor(top)) - 1,
                           static_cast<int>(std::ceil(rgt - lft)) + 3,
                           static_cast<int>(std::ceil(bottom - top)) + 3};
        if (!occluders.empty() && Covered(box, occluders)) {
            worldItems[i].hidden = true;
            ++hiddenSkipped;
            continue;
        }
        // Does this one cover what lies behind it?
        const MaterialPropertyBlock& pb = sr->PropertyBlock();
        const float a = sr->color.a * sr->alpha * (tile ? pb.GetColor("_Color", Color::White()).a : 1.0f);
        if (ToByte(a) != 255 || (!tile && (info.border > 0 || info.flat))) continue;
        const Region* reg = Picture(sr->sprite.name, w, h);
        if (!reg || std::abs(w - static_cast<float>(reg->rect.w)) >= 0.5f ||
            std::abs(h - static_cast<float>(reg->rect.h)) >= 0.5f)
            continue;
        const int dx = static_cast<int>(std::lround(cx - w / 2)),
                  dy = static_cast<int>(std::lround(cy - h / 2));
        if (reg->opaque) {
            occluders.push_back({dx, dy, reg->rect.w, reg->rect.h});
        } else if (const SDL_Rect* core = OpaqueCore(*reg)) {
            occluders.push_back({dx + core->x, dy + core->y, core->w, core->h});
        }
    }
}

namespace {
// The camera's screen point with y down, as SDL draws.
Vector2 ScreenPoint(const Camera& cam, Vector3 world, int outH) {
    const Vector3 s = cam.WorldToScreenPoint(world);
    return Vector2{s.x, static_cast<float>(outH) - s.y};
}
}  // namespace

void SdlBackend::Impl::DrawWorldItem(Renderer& r) {
    const Camera& cam = *Camera::Main();
    const float ppu = static_cast<float>(outH) / (2 * cam.orthographicSize);
    if (auto* sr = dynamic_cast<SpriteRenderer*>(&r))
        DrawWorldSprite(*sr, cam, ppu);
    else if (auto* tr = dynamic_cast<TextRenderer*>(&r))
        DrawWorldText(*tr, cam, ppu);
    else if (auto* pe = dynamic_cast<ParticleEmitter*>(&r))
        DrawParticles(*pe, cam, ppu);
}

void SdlBackend::Impl::DrawWorldSprite(SpriteRenderer& sr, const Camera& cam, float ppu) {
    GameObject* g = sr.gameObject();
    const Vector3 sc = g->LossyScale();
    const float w = std::abs(sr.size.x * sc.x) * ppu, h = std::abs(sr.size.y * sc.y) * ppu;
    if (w < 0.5f || h < 0.5f) return;
    const Vector2 c = ScreenPoint(cam, g->Position(), outH);
    const SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
    const float angle = -g->Rotation();
    if (sr.material == kTileMaterial) {
        DrawTile(sr, dst, c, angle);
        return;
    }
    if (sr.sprite.Empty()) return;
    if (angle == 0 && FillFlat(sr.sprite.name, dst, Tinted(sr.color, sr.alpha))) return;
    // Boards and panels placed in the world keep round corners however they are stretched:
    // corners scale with the shorter side.
    const PictureInfo info = Pictures::Info(sr.sprite.name);
    if (angle == 0 && !sr.flipX && info.border > 0) {
        const float k =
            std::min(w / static_cast<float>(info.baseWidth), h / static_cast<float>(info.baseHeight));
        DrawSliced(sr.sprite.name, dst, Tinted(sr.color, sr.alpha), k);
        return;
    }
    if (const Region* reg = Picture(sr.sprite.name, w, h))
        Copy(*reg, dst, Tinted(sr.color, sr.alpha), angle, sr.flipX);
}

// A tile is its picture darkened while covered, with the face drawn over it.
void SdlBackend::Impl::DrawTile(SpriteRenderer& sr, SDL_FRect dst, Vector2 c, float angle) {
    const float w = dst.w, h = dst.h;
    const MaterialPropertyBlock& pb = sr.PropertyBlock();
    const float dark = std::clamp(pb.GetFloat("_Darkness", 0), 0.0f, 1.0f);
    Color tint = Multiply(sr.color, pb.GetColor("_Color", Color::White()));
    const float k = 1 - 0.3f * dark;
    tint = {tint.r * k, tint.g * k, tint.b * k, tint.a * sr.alpha};
    const PictureInfo info = Pictures::Info(sr.sprite.name);
    if (!sr.sprite.Empty())
        if (const Region* tile = Picture(sr.sprite.name, w, h)) Copy(*tile, dst, tint, angle);
    const Texture icon = pb.GetTexture("_MainTex1");
    if (icon.Empty()) return;
    const float iw = w * info.overlaySize, ih = h * info.overlaySize;
    // The face is raised above the tile's centre; turn that offset with the tile.
    const float rad = sr.gameObject()->Rotation() * 3.14159265f / 180;
    const float raise = h * info.overlayRaise;
    const float ix = c.x - std::sin(rad) * raise, iy = c.y - std::cos(rad) * raise;
    if (const Region* ic = Picture(icon.name, iw, ih))
        Copy(*ic, SDL_FRect{ix - iw / 2, iy - ih / 2, iw, ih}, tint, angle);
}

void SdlBackend::Impl::DrawWorldText(TextRenderer& tr, const Camera& cam, float ppu) {
    GameObject* g = tr.gameObject();
    // Made at the unscaled size; a scale (a popping number) only stretches the copy.
    float scale = std::abs(g->LossyScale().y);
    if (scale < 0.01f) return;
    if (std::abs(scale - 1) < 0.01f) scale = 1;
    const int px = static_cast<int>(std::lround(tr.fontSize * ppu));
    const TextTexture* t = TextTex(tr.text, px, tr.bold, 0, static_cast<int>(tr.align), tr.color);
    if (!t) return;
    const Vector2 c = ScreenPoint(cam, g->Position(), outH);
    const float w = static_cast<float>(t->w) * scale, h = static_cast<float>(t->h) * scale;
    const float x = tr.align == TextAlign::Left ? c.x : tr.align == TextAlign::Center ? c.x - w / 2 : c.x - w;
    // World labels sit on busy backgrounds: a soft dark outline keeps them readable.
    const Color outline{0.25f, 0.15f, 0.1f, 0.8f};
    const TextTexture* o = TextTex(tr.text, px, tr.bold, 0, static_cast<int>(tr.align), outline);
    DrawText(*t, o, x, c.y - h / 2, tr.color.a * tr.alpha, outline.a, scale);
}

void SdlBackend::Impl::DrawParticles(ParticleEmitter& pe, const Camera& cam, float ppu) {
    if (pe.Particles().empty() || pe.sprite.Empty()) return;
    const float typical = pe.startSize * ppu;
    const Region* reg = Picture(pe.sprite.name, typical, typical);
    if (!reg) return;
    for (const auto& p : pe.Particles()) {
        const float s = pe.SizeOf(p) * ppu;
        if (s < 0.5f) continue;
        const Vector2 c = ScreenPoint(cam, p.position, outH);
        Copy(*reg, SDL_FRect{c.x - s / 2, c.y - s / 2, s, s},
             Color{pe.color.r, pe.color.g, pe.color.b, pe.AlphaOf(p)}, -p.rotation);
    }
}

void SdlBackend::Impl::DrawInterface(World&) {
    for (Canvas* c : UiSystem::Canvases()) {
        if (!c->IsActiveAndEnabled()) continue;
        DrawUiNode(*c->gameObject(), 1);
    }
    // Clipping persists in the renderer, so it is switched off here to keep the next frame's world
    // uncut.
    SDL_RenderSetClipRect(renderer, nullptr);
}

void SdlBackend::Impl::DrawUiNode(const GameObject& g, float parentAlpha, Color tint) {
    if (!g.ActiveInHierarchy()) return;
    float alpha = parentAlpha;
    if (auto* cg = g.GetComponent<CanvasGroup>()) alpha *= cg->alpha;
    if (alpha <= 0.001f) return;
    // A turned-off control greys itself and all it holds (its label, its icons).
    for (const auto& c : g.Components())
        if (auto* sel = dynamic_cast<const Selectable*>(c.get())) tint = Multiply(tint, sel->Tint());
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
        for (const auto& comp : g.Components()) {
            auto* gr = dynamic_cast<Graphic*>(comp.get());
            if (!gr || !gr->Enabled()) continue;
            const Color col{gr->color.r * tint.r, gr->color.g * tint.g, gr->color.b * tint.b,
                            gr->color.a * tint.a * alpha};
            if (auto* im = dynamic_cast<Image*>(gr))
                DrawUiImage(*im, g, d, k, col);
            else if (auto* tx = dynamic_cast<Platform::Text*>(gr))
                DrawUiText(*tx, *rt, d, sr.height, k, col, tint);
        }
        if (g.GetComponent<Mask>()) {
            SDL_Rect m{static_cast<int>(std::floor(d.x)), static_cast<int>(std::floor(d.y)),
                       static_cast<int>(std::ceil(d.w)), static_cast<int>(std::ceil(d.h))};
            if (hadClip) SDL_IntersectRect(&m, &prevClip, &m);
            SDL_RenderSetClipRect(renderer, &m);
            clipped = true;
        }
    }
    for (auto& ch : g.Children()) DrawUiNode(*ch, alpha, tint);
    if (clipped) SDL_RenderSetClipRect(renderer, hadClip ? &prevClip : nullptr);
}

void SdlBackend::Impl::DrawUiImage(const Image& im, const GameObject& g, SDL_FRect d, float k, Color col) {
    if (im.sprite.Empty()) {
        // A plain coloured box.
        FillColour(Color::White(), d, col);
    } else if (im.type == ImageType::Sliced) {
        DrawSliced(im.sprite.name, d, col, k);
    } else if (im.type == ImageType::Filled) {
        DrawFilledImage(im, d, k, col);
    } else {
        const Rect fit = im.PictureBox({d.x, d.y, d.w, d.h});
        const SDL_FRect dd{fit.x, fit.y, fit.width, fit.height};
        // A turned object (a wheel, a wobbling pointer) draws its picture turned about the
        // picture's centre.
        const float turn = -g.Rotation();
        if (turn == 0 && FillFlat(im.sprite.name, dd, col)) return;
        if (const Region* reg = Picture(im.sprite.name, dd.w, dd.h)) Copy(*reg, dd, col, turn);
    }
}

// Filled left to right: the picture is cut, not squeezed.
void SdlBackend::Impl::DrawFilledImage(const Image& im, SDL_FRect d, float k, Color col) {
    const float f = std::clamp(im.fillAmount, 0.0f, 1.0f);
    const Region* reg = Picture(im.sprite.name, d.w, d.h, Pictures::Info(im.sprite.name).border ? k : 0);
    if (!reg || !(f > 0)) return;
    if (reg->border > 0) {
        CopySliced(*reg, SDL_FRect{d.x, d.y, std::max(d.h, d.w * f), d.h}, col);
    } else {
        SDL_Rect s = reg->rect;
        s.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(s.w) * f)));
        Copy(*reg, SDL_FRect{d.x, d.y, d.w * f, d.h}, col, 0, false, &s);
    }
}

void SdlBackend::Impl::DrawUiText(const Platform::Text& tx, const RectTransform& rt, SDL_FRect d,
                                  float screenHeight, float k, Color col, Color tint) {
    const Rect raw = rt.GetRect();
    float drawScale = raw.height > 0 ? screenHeight / (raw.height * k) : 1;
    // The label is made at its unscaled size and scaled while it is drawn scaled (a popup's
    // pop-in), so an animation does not make a new texture every frame.
    if (!(drawScale > 0.01f)) return;
    if (std::abs(drawScale - 1) < 0.01f) drawScale = 1;
    // Laid out at the unscaled size too: the lines are already broken where they are drawn.
    const TextFit& fit = FitLabel(tx, rt, k);
    const std::string shown = fit.Joined();
    const int ipx = fit.px, wrapW = 0;
    const int a = static_cast<int>(tx.alignment);
    const int col3 = a % 3, row3 = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    const Color textColour{col.r, col.g, col.b, tx.color.a};
    const TextTexture* t = TextTex(shown, ipx, tx.bold, wrapW, col3, textColour);
    if (!t) return;
    const float tw = static_cast<float>(t->w) * drawScale, th = static_cast<float>(t->h) * drawScale;
    const float x = col3 == 0 ? d.x : col3 == 1 ? d.x + (d.w - tw) / 2 : d.x + d.w - tw;
    const float y = row3 == 0 ? d.y : row3 == 1 ? d.y + (d.h - th) / 2 : d.y + d.h - th;
    const TextTexture* o = tx.outlineColor.a > 0.01f
                               ? TextTex(shown, ipx, tx.bold, wrapW, col3,
                                         Multiply(tx.outlineColor, {tint.r, tint.g, tint.b, 1}))
                               : nullptr;
    DrawText(*t, o, x, y, col.a, tx.outlineColor.a, drawScale);
}

}  // namespace Platform
