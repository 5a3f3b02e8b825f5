#pragma once
#include <cmath>

#include "platform/core/Mathf.h"

namespace platform {

// A point or direction in the left-handed, y-up world (x right, z forward).
struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    constexpr bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector3 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? *this / m : zero();
    }

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Normalize(const Vector3& v) { return v.Normalized(); }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    static float SqrMagnitude(const Vector3& v) { return v.SqrMagnitude(); }
    static float Magnitude(const Vector3& v) { return v.Magnitude(); }

    static Vector3 Min(const Vector3& a, const Vector3& b) {
        return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
    }

    // t is clamped to [0, 1].
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }

    // Steps from current straight towards target by at most maxDistanceDelta, landing exactly on it.
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
        Vector3 d = target - current;
        float sqr = d.SqrMagnitude();
        if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta)) return target;
        return current + d * (maxDistanceDelta / std::sqrt(sqr));
    }

    // Unsigned angle in degrees between two directions, in [0, 180]; 0 if either is (nearly) zero.
    static float Angle(const Vector3& from, const Vector3& to) {
        // atan2 of |cross| and dot stays accurate near 0 and 180 degrees where acos(dot) does not.
        double denom = std::sqrt(double(from.SqrMagnitude()) * double(to.SqrMagnitude()));
        if (denom < 1e-15) return 0.0f;
        double cx = double(from.y) * to.z - double(from.z) * to.y;
        double cy = double(from.z) * to.x - double(from.x) * to.z;
        double cz = double(from.x) * to.y - double(from.y) * to.x;
        double dot = double(from.x) * to.x + double(from.y) * to.y + double(from.z) * to.z;
        double cross = std::sqrt(cx * cx + cy * cy + cz * cz);
        return static_cast<float>(std::atan2(cross, dot) * (180.0 / 3.14159265358979323846));
    }
    // Angle from `from` to `to` in degrees, in [-180, 180], positive when turning about `axis` the
    // way the engine rotates (left-handed: forward to right about up is +90).
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        float angle = Angle(from, to);
        return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
    }

    // Same direction, length at most maxLength.
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        float sqr = v.SqrMagnitude();
        if (sqr > maxLength * maxLength) return v * (maxLength / std::sqrt(sqr));
        return v;
    }
    // Component of v along normal (normal need not be unit); zero for a zero normal.
    static Vector3 Project(const Vector3& v, const Vector3& normal) {
        float sqr = normal.SqrMagnitude();
        if (sqr < 1e-15f) return zero();
        return normal * (Dot(v, normal) / sqr);
    }
    // v with its component along planeNormal removed.
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) { return v - Project(v, planeNormal); }
    // v mirrored off the plane with unit normal inNormal.
    static Vector3 Reflect(const Vector3& v, const Vector3& inNormal) { return v - inNormal * (2.0f * Dot(v, inNormal)); }
};

inline constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

}  // namespace platform
