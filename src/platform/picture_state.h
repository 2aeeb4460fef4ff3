#pragma once
// Whether the picture can have changed since it was last drawn. The frame loop draws a frame
// only when it can, so a window left alone stops redrawing the same screen; nothing in game
// code has to say that it moved, as the fingerprint is taken from what the backend reads.
#include <cstdint>

namespace Platform {

class World;

// A hash of everything the backend draws from: the screen size, the main camera, and every
// active object of the loaded scenes with its world transform and the looks of its renderers
// and interface parts (pictures, colours, texts, layout, particles, property blocks). Equal
// fingerprints draw the same picture. Costs one walk over the active objects, far less than
// drawing them.
std::uint64_t PictureFingerprint(World& world);

}  // namespace Platform
