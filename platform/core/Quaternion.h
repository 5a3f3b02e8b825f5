#pragma once
#include "platform/core/Vector3.h"

namespace platform {

// A rotation. Euler angles are degrees applied z, then x, then y.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    constexpr Quaternion operator*(const Quaternion& r) const {
        return {w * r.x + x * r.w + y * r.z - z * r.y,
                w * r.y + y * r.w + z * r.x - x * r.z,
                w * r.z + z * r.w + x * r.y - y * r.x,
                w * r.w - x * r.x - y * r.y - z * r.z};
    }
    Vector3 operator*(const Vector3& v) const {
        // v' = v + 2w(q x v) + 2 q x (q x v)
        Vector3 q{x, y, z};
        Vector3 t = Vector3::Cross(q, v) * 2.0f;
        return v + t * w + Vector3::Cross(q, t);
    }
    constexpr bool operator==(const Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Quaternion& o) const { return !(*this == o); }

    static Quaternion Inverse(const Quaternion& q) {
        float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        if (n <= 0) return identity();
        return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
    }
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // Rotation by degrees about axis, clockwise as seen from the axis' tip looking back at the origin
    // (so 90 about up turns forward into right). A zero axis gives identity.
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    // Roll z about forward, then pitch x about right, then yaw y about up:
    // Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
    // Euler angles in degrees, each in [0, 360). Euler(q.EulerAngles()) is q (up to sign). At a pitch
    // of +-90 degrees yaw and roll are one degree of freedom; z is then reported as 0.
    Vector3 EulerAngles() const;
    // Unit quaternion; identity for a (nearly) zero one.
    static Quaternion Normalize(const Quaternion& q);
    Quaternion Normalized() const { return Normalize(*this); }

    // Rotation whose forward is `forward` and whose up is as close to `upwards` as possible.
    // A zero forward gives identity; a forward parallel to upwards keeps the yaw that the shortest
    // turn from the world forward gives (looking straight up is Euler(-90, 0, 0)).
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up());
    // Shortest rotation taking direction `from` onto `to`. Opposite directions turn 180 degrees
    // about up where possible (forward -> back is a pure yaw), otherwise about another
    // perpendicular axis. A zero vector gives identity.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    // Turns from towards to by at most maxDegreesDelta, landing exactly on to.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
    // Spherical interpolation along the shorter arc; Slerp clamps t to [0, 1].
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Componentwise blend along the shorter arc, normalised; cheaper than Slerp, less even in speed.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Angle in degrees, in [0, 180], of the rotation taking a to b.
    static float Angle(const Quaternion& a, const Quaternion& b);
    // The rotation as an angle in degrees in [0, 360) about a unit axis (right for identity).
    void ToAngleAxis(float& degrees, Vector3& axis) const;
};

}  // namespace platform
