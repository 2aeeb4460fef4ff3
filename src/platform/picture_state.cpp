/*
 * Folds what is on screen into one 64-bit number by walking the object trees of the persistent and
 * the active scene. AddObject adds an object's identity and transform, hands its components to
 * AddRenderer or AddInterface, then descends to the children. The order of the walk is part of the
 * result, so it has to be the same from frame to frame. A field that the drawing starts to read
 * must be added here too, or a change to it alone leaves the old picture standing.
 */
#include "platform/picture_state.h"

#include <string_view>

#include "platform/camera.h"
#include "platform/look_hash.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Platform {

namespace {
using Hash = LookHash;

void AddRenderer(Hash& h, const Renderer& r) {
    h.Add(r.sortingOrder);
    h.Add(std::string_view(r.material));
    h.Add(r.alpha);
    // Property blocks enter by their revision number, not their contents, so a change to one shows
    // here through that number.
    h.Add(r.PropertyBlockRevision());
    if (auto* sr = dynamic_cast<const SpriteRenderer*>(&r)) {
        h.Add(std::string_view(sr->sprite.name));
        h.Add(sr->color);
        h.Add(sr->size);
        h.Add(sr->flipX);
    } else if (auto* tr = dynamic_cast<const TextRenderer*>(&r)) {
        h.Add(std::string_view(tr->text));
        h.Add(tr->fontSize);
        h.Add(tr->color);
        h.Add(static_cast<int>(tr->align));
        h.Add(tr->bold);
    } else if (auto* pe = dynamic_cast<const ParticleEmitter*>(&r)) {
        h.Add(std::string_view(pe->sprite.name));
        h.Add(pe->color);
        h.Add(pe->startSize);
        // The count goes in ahead of the particles, so lists of different length differ from the
        // start.
        h.Add(pe->ParticleCount());
        for (const auto& p : pe->Particles()) {
            h.Add(p.position);
            h.Add(p.age);
            h.Add(p.rotation);
        }
    }
}

// The first kind that matches wins. A component of none of these kinds adds nothing here, but
// AddObject has already added its id and enabled flag.
void AddInterface(Hash& h, const Component& c) {
    if (auto* rt = dynamic_cast<const RectTransform*>(&c)) {
        h.Add(rt->anchorMin);
        h.Add(rt->anchorMax);
        h.Add(rt->pivot);
        h.Add(rt->anchoredPosition);
        h.Add(rt->sizeDelta);
    } else if (auto* g = dynamic_cast<const Graphic*>(&c)) {
        h.Add(g->color);
        if (auto* im = dynamic_cast<const Image*>(g)) {
            h.Add(std::string_view(im->sprite.name));
            h.Add(static_cast<int>(im->type));
            h.Add(im->fillAmount);
            h.Add(im->preserveAspect);
        } else if (auto* tx = dynamic_cast<const Text*>(g)) {
            h.Add(std::string_view(tx->text));
            h.Add(tx->fontSize);
            h.Add(static_cast<int>(tx->alignment));
            h.Add(tx->bold);
            h.Add(tx->wrap);
            h.Add(tx->outlineColor);
            h.Add(tx->shrinkToFit);
            h.Add(tx->minFontSize);
        }
    } else if (auto* cg = dynamic_cast<const CanvasGroup*>(&c)) {
        h.Add(cg->alpha);
        h.Add(cg->interactable);
    } else if (auto* cv = dynamic_cast<const Canvas*>(&c)) {
        h.Add(cv->referenceResolution);
        h.Add(static_cast<int>(cv->screenMatchMode));
        h.Add(cv->matchWidthOrHeight);
        h.Add(cv->sortingOrder);
    } else if (auto* cam = dynamic_cast<const Camera*>(&c)) {
        h.Add(cam->orthographicSize);
        h.Add(cam->backgroundColor);
    }
    // Controls grey what they hold while they cannot be pressed.
    if (auto* sel = dynamic_cast<const Selectable*>(&c)) {
        // Tested apart from the chain above, so a component that matched a kind there still adds
        // its pressable state.
        h.Add(sel->interactable);
        h.Add(sel->disabledTint);
    }
}

void AddObject(Hash& h, const GameObject& g) {
    // Returning before the children leaves out the whole subtree, so changes under a hidden object
    // cause no redraw, while hiding it changes the hash because its values drop out.
    if (!g.ActiveInHierarchy()) return;
    h.Add(g.GetInstanceID());
    h.Add(g.Position());
    h.Add(g.Rotation());
    h.Add(g.LossyScale());
    for (const auto& c : g.Components()) {
        h.Add(c->GetInstanceID());
        // The fields of a disabled component are still added below; a change to them costs at most
        // a needless redraw.
        h.Add(c->Enabled());
        if (auto* r = dynamic_cast<const Renderer*>(c.get()))
            AddRenderer(h, *r);
        else
            AddInterface(h, *c);
    }
    // Inactive children count here although they add nothing themselves.
    h.Add(static_cast<std::uint64_t>(g.ChildCount()));
    for (const auto& child : g.Children()) AddObject(h, *child);
}
}  // namespace

std::uint64_t PictureFingerprint(World& world) {
    Hash h;
    h.Add(Camera::ScreenWidth());
    h.Add(Camera::ScreenHeight());
    const Camera* cam = Camera::Main();
    // The id alone tells which camera is the main one; its zoom and background come in through
    // AddInterface when the walk reaches it.
    h.Add(cam ? cam->GetInstanceID() : 0);
    for (const Scene* s : {&world.PersistentScene(), world.ActiveScene()}) {
        if (!s) continue;
        for (const auto& root : s->Roots()) AddObject(h, *root);
    }
    return h.Value();
}

}  // namespace Platform
