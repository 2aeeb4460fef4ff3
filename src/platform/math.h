/*
 * Supplies small float value types and the arithmetic on them. Operations return new values and
 * leave their operands alone. Equality compares the members exactly, with no tolerance, so results
 * of different calculations may differ in the last bit and compare unequal. The Lerp functions do
 * not clamp their factor; Clamp01 is there for callers that need it.
 */
#pragma once
// Small value types shared by the whole game: 2D/3D vectors, colours, rectangles.
#include <algorithm>
#include <cmath>

namespace Platform {

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr bool operator==(const Vector2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    // A t outside 0 to 1 extrapolates: from x 0 to x 10, t 1.5 gives 15.
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Being implicit, this lets a Vector2 be passed wherever a Vector3 is expected, with z set to
    // 0.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: mirrors the engine's implicit widening
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr bool operator==(const Vector3&) const = default;
    constexpr Vector2 XY() const { return {x, y}; }
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 MoveTowards(Vector3 from, Vector3 to, float maxDelta) {
        const Vector3 d = to - from;
        const float dist = d.Magnitude();
        // Returning the target itself makes repeated steps end exactly on it instead of
        // overshooting. The zero test matters for a negative maxDelta, where the division below
        // would otherwise be by 0. From (0,0,0) to (3,4,0) the distance is 5, so a maxDelta of 1
        // gives (0.6,0.8,0) and one of 5 or more gives the target.
        if (dist <= maxDelta || dist == 0.0f) return to;
        return from + d / dist * maxDelta;
    }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: minimum corner
    // All four edges count as inside, so a point on the shared edge of two touching rectangles is
    // in both. With x 0 and width 10, both 0 and 10 are contained.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    constexpr Vector2 Center() const { return {x + width / 2, y + height / 2}; }
    constexpr bool operator==(const Rect&) const = default;
};

// Axis-aligned box given by its corners; used for renderer bounds and board extents.
struct Bounds {
    Vector3 min, max;
    constexpr Vector3 Center() const { return (min + max) * 0.5f; }
    constexpr Vector3 Size() const { return max - min; }
    // Ignores z, so a flat point can be tested against a box at any depth.
    constexpr bool Contains2D(Vector2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// Rounds half to even, the rounding the game's layer and money rules rely on.
inline int RoundToInt(float v) {
    // std::nearbyint follows the current floating-point rounding mode, which is half to even by
    // default: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2, where std::round would give 3.
    return static_cast<int>(std::nearbyint(v));
}
inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace Platform
