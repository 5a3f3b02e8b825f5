/*
 * Provides two-component float arithmetic and declares the codec that carries such values to and
 * from JSON.
 */
#pragma once
#include <cmath>

#include "platform/core/Reflection.h"

namespace platform {

// A 2D value: texture offsets and scales, screen-space sizes. Written and read as [x, y].
struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Exact comparison: results differing only by rounding are unequal, and a vector with a NaN
    // component is unequal even to itself.
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    // t is clamped to [0, 1].
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        // From (0, 0) to (10, 20), t = 0.25 gives (2.5, 5), while t = 1.5 becomes 1 and gives (10,
        // 20).
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
};

// Must be declared before code that uses this codec.
template <>
struct FieldCodec<Vector2> {
    static Json Write(const Vector2& v, WriteContext&);
    static void Read(Vector2& v, const Json& j, ReadContext& c);
};

}  // namespace platform
