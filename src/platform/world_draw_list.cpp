/*
 * Flattens the scene tree into a depth-sorted list of renderers and folds what each one looks like
 * into a hash, so a backend can tell how many leading items have not changed.
 * CollectWorldDrawItems walks, sorts, culls and then hashes; StillLayer compares the hashes with
 * two remembered lists, that of the kept picture and that of the last frame. Within a frame,
 * Decide comes before Drawn and FrameDone, as these overwrite the lists it reads. StillLayer needs
 * items collected with looks on: otherwise each look is 0 and they all compare equal.
 */
#include "platform/world_draw_list.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/camera.h"
#include "platform/look_hash.h"
#include "platform/object.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/world.h"

namespace Platform {

namespace {

// Numbers renderers parent first, then children in order. An inactive object ends the walk for its
// whole subtree, while a disabled renderer is skipped but its children are still visited.
void Collect(const GameObject& g, int& sequence, std::vector<WorldDrawItem>& items) {
    if (!g.ActiveInHierarchy()) return;
    for (const auto& c : g.Components())
        if (auto* r = dynamic_cast<Renderer*>(c.get()); r && r->Enabled())
            items.push_back({r, r->gameObject()->Position().z, r->sortingOrder, sequence++, 0, false});
    for (std::size_t i = 0; i < g.Children().size(); ++i) Collect(*g.Children()[i], sequence, items);
}

// Only sprites can be culled; other kinds count as on screen. A sprite of 30 by 40 pixels reaches
// 0.5 * 50 + 2 = 27 pixels, so with its centre at x = -27 it is kept and at x = -28 it is dropped.
bool OnScreen(const Camera& cam, float ppu, int outW, int outH, Renderer& r) {
    auto* sr = dynamic_cast<SpriteRenderer*>(&r);
    if (!sr) return true;
    GameObject* g = sr->gameObject();
    const Vector3 sc = g->LossyScale();
    // Half the diagonal: a turned sprite reaches no further from its centre.
    const float w = std::abs(sr->size.x * sc.x) * ppu, h = std::abs(sr->size.y * sc.y) * ppu;
    const float reach = 0.5f * std::sqrt(w * w + h * h) + 2;
    const Vector3 c = cam.WorldToScreenPoint(g->Position());
    const float x = c.x, y = static_cast<float>(outH) - c.y;
    return !(x + reach < 0 || y + reach < 0 || x - reach > static_cast<float>(outW) ||
             y - reach > static_cast<float>(outH));
}

// How many first items have the looks given, in order.
std::size_t Unchanged(const std::vector<std::uint64_t>& looks, const std::vector<WorldDrawItem>& items) {
    // Stops at the first difference, because a kept picture can only stand for an unbroken run
    // from the back: looks A, B, C against items A, X, C give 1.
    std::size_t i = 0;
    while (i < looks.size() && i < items.size() && looks[i] == items[i].look) ++i;
    return i;
}

}  // namespace

void CollectWorldDrawItems(World& world, Camera& cam, int outW, int outH, Color background, bool looks,
                           std::vector<WorldDrawItem>& items) {
    items.clear();
    int sequence = 0;
    // The persistent scene is numbered first, so at equal depth and sorting order the active
    // scene's renderers draw over it.
    for (auto& root : world.PersistentScene().Roots()) Collect(*root, sequence, items);
    if (world.ActiveScene())
        for (auto& root : world.ActiveScene()->Roots()) Collect(*root, sequence, items);
    std::sort(items.begin(), items.end(), [](const WorldDrawItem& a, const WorldDrawItem& b) {
        if (a.z != b.z) return a.z > b.z;
        if (a.order != b.order) return a.order < b.order;
        return a.sequence < b.sequence;
    });
    // Pixels per world unit: a height of 1000 with an orthographic size of 5 gives 100.
    const float ppu = static_cast<float>(outH) / (2 * cam.orthographicSize);
    std::size_t on = 0;
    // Compacts in place: the write index never passes the item being read, so the sorted order
    // survives.
    for (const WorldDrawItem& it : items)
        if (OnScreen(cam, ppu, outW, outH, *it.renderer)) items[on++] = it;
    items.resize(on);
    if (!looks) return;
    // The screen's size, the background and the camera's view are part of every picture.
    LookHash frame;
    frame.Add(background);
    frame.Add(outW);
    frame.Add(outH);
    frame.Add(cam.Position());
    frame.Add(cam.orthographicSize);
    for (WorldDrawItem& it : items) {
        LookHash k = frame;
        k.Mix(RendererLook(*it.renderer));
        it.look = k.Value();
    }
}

std::uint64_t RendererLook(Renderer& r) {
    GameObject* g = r.gameObject();
    LookHash k;
    k.Add(g->Position());
    k.Add(g->Rotation());
    const Vector3 sc = g->LossyScale();
    k.Add(sc.x);
    k.Add(sc.y);
    k.Add(r.alpha);
    k.Add(r.material);
    for (const auto& [name, value] : r.PropertyBlock().Values()) {
        k.Add(name);
        if (auto* f = std::get_if<float>(&value)) k.Add(*f);
        if (auto* c = std::get_if<Color>(&value)) k.Add(*c);
        if (auto* t = std::get_if<Texture>(&value)) k.Add(t->name);
    }
    if (auto* sr = dynamic_cast<SpriteRenderer*>(&r)) {
        // The leading number keeps the kinds apart when their remaining fields happen to match.
        k.Add(1);
        k.Add(sr->sprite.name);
        k.Add(sr->color);
        k.Add(sr->size.x);
        k.Add(sr->size.y);
        k.Add(sr->flipX ? 1 : 0);
    } else if (auto* tr = dynamic_cast<TextRenderer*>(&r)) {
        k.Add(2);
        k.Add(tr->text);
        k.Add(tr->fontSize);
        k.Add(tr->color);
        k.Add(static_cast<int>(tr->align));
        k.Add(tr->bold ? 1 : 0);
    } else if (auto* pe = dynamic_cast<ParticleEmitter*>(&r)) {
        k.Add(3);
        k.Add(pe->sprite.name);
        k.Add(pe->color);
        k.Add(pe->startSize);
        for (const auto& p : pe->Particles()) {
            k.Add(p.position);
            k.Add(pe->SizeOf(p));
            k.Add(pe->AlphaOf(p));
            k.Add(p.rotation);
        }
    } else {
        // A kind the backends do not draw changes nothing on screen.
        k.Add(0);
    }
    return k.Value();
}

StillLayer::Plan StillLayer::Decide(const std::vector<WorldDrawItem>& items, int w, int h) const {
    Plan plan;
    const std::size_t kept = _looks.size();
    // The picture holds whole or not at all: one changed item among those it shows, or a new
    // screen size, drops it.
    const bool holds = kept > 0 && Unchanged(_looks, items) == kept && _w == w && _h == h;
    plan.kept = holds ? kept : 0;
    const std::size_t still = Unchanged(_previous, items);
    // With 10 items kept, 17 still ones change nothing and 18 ask for a new picture. With none
    // kept, a single still item is enough.
    if (still >= 1 && (plan.kept == 0 || still >= plan.kept + kGrowth)) plan.redraw = still;
    return plan;
}

void StillLayer::Drawn(const std::vector<WorldDrawItem>& items, std::size_t count, int w, int h) {
    _looks.resize(count);
    for (std::size_t i = 0; i < count; ++i) _looks[i] = items[i].look;
    _w = w;
    _h = h;
    ++_rebuilds;
}

void StillLayer::FrameDone(const std::vector<WorldDrawItem>& items, std::size_t kept) {
    // After Drawn, a nonzero count must be passed here, or the picture just recorded is forgotten.
    if (kept == 0) _looks.clear();
    _previous.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) _previous[i] = items[i].look;
}

}  // namespace Platform
