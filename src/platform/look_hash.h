// Folds the values that decide a picture into one number, so two pictures are compared by it:
// the frame loop asks whether the screen changed, the backend which cached layers still hold.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/math.h"

namespace Platform {

class LookHash {
  public:
    // One multiply per value: it runs for every renderer of every frame.
    void Mix(std::uint64_t v) {
        _h ^= v + 0x9e3779b97f4a7c15ull + (_h << 6) + (_h >> 2);
        _h *= 1099511628211ull;
    }
    void Add(std::uint64_t v) { Mix(v); }
    void Add(int v) { Mix(static_cast<std::uint32_t>(v)); }
    void Add(float v) { Mix(std::bit_cast<std::uint32_t>(v)); }
    void Add(bool v) { Mix(v ? 1 : 2); }
    void Add(Vector2 v) {
        Add(v.x);
        Add(v.y);
    }
    void Add(Vector3 v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(Color c) {
        Add(c.r);
        Add(c.g);
        Add(c.b);
        Add(c.a);
    }
    void Add(std::string_view s) {
        Mix(s.size());
        Mix(std::hash<std::string_view>{}(s));
    }
    // A literal would otherwise be taken as a bool.
    void Add(const char* s) { Add(std::string_view(s)); }
    std::uint64_t Value() const { return _h; }

  private:
    std::uint64_t _h = 1469598103934665603ull;
};

}  // namespace Platform
