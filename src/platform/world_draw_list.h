#pragma once
// What both drawing backends do before they draw a single pixel of the world: the renderers in
// draw order, those wholly off the screen left out, each with a number for how it looks this
// frame; and the decision of a kept picture of the still part of the world (the layer cache):
// how much of it still holds, and when a new one is worth drawing. Drawing itself stays with the
// backend.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace Platform {

class Camera;
class Renderer;
class World;

struct WorldDrawItem {
    Renderer* renderer = nullptr;
    float z = 0;
    int order = 0;
    int sequence = 0;  // scene order, so sorting keeps equal keys as they were
    std::uint64_t look = 0;
    bool hidden = false;  // wholly under opaque pictures drawn after it (a backend's own test)
};

// Far to near, then by sorting order, then in scene order: what is nearer or sorted later covers
// the rest. A sprite wholly off a screen of outW × outH pixels is left out: it draws nothing
// (the farm beside the puzzle) and must not break the kept picture. With looks, every item's
// look includes the screen's size, the background and the camera's view.
void CollectWorldDrawItems(World& world, Camera& cam, int outW, int outH, Color background, bool looks,
                           std::vector<WorldDrawItem>& items);

// How a renderer looks this frame, folded into one number: equal looks draw the same pixels.
// A kind no backend draws counts as one look.
std::uint64_t RendererLook(Renderer& r);

// The bookkeeping of a kept picture of the world's first items.
class StillLayer {
  public:
    // A new picture is drawn when what stood still since the last frame reaches this many items
    // past the one kept, so a tile's short animation costs two pictures, not one a frame.
    static constexpr std::size_t kGrowth = 8;

    struct Plan {
        std::size_t kept = 0;    // items the kept picture still shows (0: none holds)
        std::size_t redraw = 0;  // > 0: draw a new picture of this many first items
    };
    // What to do this frame with these items on a screen of w × h.
    Plan Decide(const std::vector<WorldDrawItem>& items, int w, int h) const;
    // A new picture of the first `count` items was drawn on a screen of w × h.
    void Drawn(const std::vector<WorldDrawItem>& items, std::size_t count, int w, int h);
    // The end of the frame: `kept` items came from the picture (0 forgets it).
    void FrameDone(const std::vector<WorldDrawItem>& items, std::size_t kept);
    // No picture and no last frame (the picture's texture is gone); the count of pictures stays.
    void Reset() {
        _looks.clear();
        _previous.clear();
        _w = _h = 0;
    }
    std::size_t Kept() const { return _looks.size(); }
    int Rebuilds() const { return _rebuilds; }

  private:
    std::vector<std::uint64_t> _looks;     // of the items in the picture; empty: none kept
    std::vector<std::uint64_t> _previous;  // every item's look in the last frame
    int _w = 0, _h = 0;
    int _rebuilds = 0;
};

}  // namespace Platform
