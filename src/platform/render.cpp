/*
 * Looks up shader values by name, works out the world boxes of sprites and texts, and takes the
 * drawing device from the command line. Lookups and boxes only read component state, and missing
 * data gives a fallback or a default box. The option parser rewrites the argument list it is
 * given.
 */
#include "platform/render.h"

#include <algorithm>
#include <cmath>

namespace Platform {

float MaterialPropertyBlock::GetFloat(const std::string& name, float fallback) const {
    auto it = _values.find(name);
    if (it == _values.end()) return fallback;
    // A value stored as another type counts as missing: get_if gives null, where std::get would
    // throw.
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}
Color MaterialPropertyBlock::GetColor(const std::string& name, Color fallback) const {
    auto it = _values.find(name);
    if (it == _values.end()) return fallback;
    if (auto* c = std::get_if<Color>(&it->second)) return *c;
    return fallback;
}
Texture MaterialPropertyBlock::GetTexture(const std::string& name) const {
    auto it = _values.find(name);
    if (it == _values.end()) return {};
    if (auto* t = std::get_if<Texture>(&it->second)) return *t;
    return {};
}

Bounds SpriteRenderer::GetBounds() const {
    if (!gameObject()) return {};
    const Vector3 c = gameObject()->Position();
    const Vector3 s = gameObject()->LossyScale();
    // abs keeps the minimum below the maximum under a mirroring scale: width 2 at scale -3 gives
    // hw 3, not -3.
    const float hw = std::abs(size.x * s.x) / 2, hh = std::abs(size.y * s.y) / 2;
    return {{c.x - hw, c.y - hh, c.z}, {c.x + hw, c.y + hh, c.z}};
}

Bounds TextRenderer::GetBounds() const {
    if (!gameObject()) return {};
    const Vector3 c = gameObject()->Position();
    // A rough box: glyphs are about 0.6 of the font size wide.
    const float w = fontSize * 0.6f * static_cast<float>(text.size()) / 2;
    // Half extents: fontSize 0.5 with ten bytes of text gives w 1.5 and h 0.25.
    const float h = fontSize / 2;
    return {{c.x - w, c.y - h, c.z}, {c.x + w, c.y + h, c.z}};
}

bool TakeRendererOption(std::vector<std::string>& args, RendererChoice& choice, std::string& error) {
    // args is replaced only on success; an error leaves it whole, though an earlier option may
    // already have set choice.
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--renderer") {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "--renderer needs a value (software or accelerated)";
            return false;
        }
        // Stepping i here keeps the value out of rest; when the option repeats, the last one wins.
        const std::string& v = args[++i];
        if (v == "software") {
            choice = RendererChoice::Software;
        } else if (v == "accelerated") {
            choice = RendererChoice::Accelerated;
        } else {
            error = "--renderer wants software or accelerated, not '" + v + "'";
            return false;
        }
    }
    args = std::move(rest);
    return true;
}

std::string RendererUsage() {
    return "  --renderer R       draw with R: software or accelerated (default: the faster on this "
           "machine)\n";
}

}  // namespace Platform
