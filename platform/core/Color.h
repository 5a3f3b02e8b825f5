/*
 * Provides colour arithmetic as small value operations, nearly all usable at compile time. The
 * operators treat alpha like the other three channels and clamp nothing, so results can leave [0,
 * 1]. The compound assignments reuse the binary operators, and Lerp limits its factor before
 * handing over to LerpUnclamped.
 */
#pragma once

namespace platform {

// Linear RGBA colour, components nominally in [0, 1] (not clamped: HDR values pass through).
// A default colour is opaque black.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_), a(1) {}
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    // A warm yellow rather than pure (1, 1, 0), which reads greenish on screen.
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color gray() { return grey(); }
    // Fully transparent black.
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // Alpha adds up too: the sum of two opaque colours has alpha 2.
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    // Subtracting one opaque colour from another leaves alpha 0.
    constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // Componentwise product (tinting).
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Scales alpha along with the rest: white() * 0.5f gives (0.5, 0.5, 0.5, 0.5), not an opaque
    // grey.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    Color& operator+=(const Color& o) { return *this = *this + o; }
    Color& operator-=(const Color& o) { return *this = *this - o; }
    Color& operator*=(const Color& o) { return *this = *this * o; }
    Color& operator*=(float s) { return *this = *this * s; }
    // Exact float comparison, so values that differ only by rounding are unequal, and a colour
    // holding a NaN does not equal itself.
    constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }

    // t is clamped to [0, 1].
    static constexpr Color Lerp(const Color& x, const Color& y, float t) {
        return LerpUnclamped(x, y, t < 0 ? 0.0f : (t > 1 ? 1.0f : t));
    }
    static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
        // A t outside [0, 1] extrapolates: from black to white, t = 1.5 gives 1.5 in r, g and b
        // while alpha stays 1.
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
};

inline constexpr Color operator*(float s, const Color& c) { return c * s; }

}  // namespace platform
