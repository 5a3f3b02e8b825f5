#include "platform/core/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg2Rad = kPi / 180.0;
constexpr double kRad2Deg = 180.0 / kPi;

// Work in double: the inputs are floats, so products and short sums come out (nearly) exact and the
// angle extraction below keeps full float precision near its awkward spots (0, 180, +-90 pitch).
struct D3 {
    double x, y, z;
};

D3 ToD(const Vector3& v) { return {v.x, v.y, v.z}; }
double DotD(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 CrossD(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double LengthD(const D3& a) { return std::sqrt(DotD(a, a)); }

// Rotation of `radians` about the unit axis a.
Quaternion FromUnitAxis(const D3& a, double radians) {
    double s = std::sin(radians * 0.5), c = std::cos(radians * 0.5);
    return {float(a.x * s), float(a.y * s), float(a.z * s), float(c)};
}

// Degrees wrapped into [0, 360).
float WrapDegrees(double deg) {
    double r = std::fmod(deg, 360.0);
    if (r < 0) r += 360.0;
    float f = float(r);
    return f >= 360.0f ? 0.0f : f;
}

// Rotation whose matrix has the orthonormal columns r, u, f (the images of right, up, forward).
Quaternion FromBasis(const D3& r, const D3& u, const D3& f) {
    double m00 = r.x, m10 = r.y, m20 = r.z;
    double m01 = u.x, m11 = u.y, m21 = u.z;
    double m02 = f.x, m12 = f.y, m22 = f.z;
    double trace = m00 + m11 + m22;
    double x, y, z, w;
    // Divide by the largest of the four candidates to stay well conditioned.
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s;
        x = (m21 - m12) / s;
        y = (m02 - m20) / s;
        z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        w = (m21 - m12) / s;
        x = 0.25 * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        w = (m02 - m20) / s;
        x = (m01 + m10) / s;
        y = 0.25 * s;
        z = (m12 + m21) / s;
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        w = (m10 - m01) / s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        z = 0.25 * s;
    }
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    return {float(x / n), float(y / n), float(z / n), float(w / n)};
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    D3 a = ToD(axis);
    double len = LengthD(a);
    if (len < 1e-12) return identity();
    return FromUnitAxis({a.x / len, a.y / len, a.z / len}, degrees * kDeg2Rad);
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // Expanded AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
    double hx = xDeg * kDeg2Rad * 0.5, hy = yDeg * kDeg2Rad * 0.5, hz = zDeg * kDeg2Rad * 0.5;
    double sx = std::sin(hx), cx = std::cos(hx);
    double sy = std::sin(hy), cy = std::cos(hy);
    double sz = std::sin(hz), cz = std::cos(hz);
    return {float(cy * sx * cz + sy * cx * sz), float(sy * cx * cz - cy * sx * sz),
            float(cy * cx * sz - sy * sx * cz), float(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::EulerAngles() const {
    double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    if (n < 1e-12) return Vector3::zero();
    double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    // Entries of the rotation matrix R = Ry * Rx * Rz that the three angles can be read from.
    double m12 = 2.0 * (qy * qz - qw * qx);                       // -sin(pitch)
    double m02 = 2.0 * (qx * qz + qw * qy);                       //  sin(yaw) cos(pitch)
    double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);                 //  cos(yaw) cos(pitch)
    double m10 = 2.0 * (qx * qy + qw * qz);                       //  sin(roll) cos(pitch)
    double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);                 //  cos(roll) cos(pitch)
    double sinPitch = std::clamp(-m12, -1.0, 1.0);
    double cosPitch = std::sqrt(m02 * m02 + m22 * m22);
    double pitch = std::atan2(sinPitch, cosPitch);
    double yaw, roll;
    if (std::fabs(sinPitch) < 0.9999995) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis. Put it all in yaw.
        double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
        double m20 = 2.0 * (qx * qz - qw * qy);
        yaw = std::atan2(-m20, m00);
        roll = 0.0;
    }
    return {WrapDegrees(pitch * kRad2Deg), WrapDegrees(yaw * kRad2Deg), WrapDegrees(roll * kRad2Deg)};
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (n < 1e-6) return identity();
    return {float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    D3 f = ToD(forward);
    double fl = LengthD(f);
    if (fl < 1e-12) return identity();
    f = {f.x / fl, f.y / fl, f.z / fl};
    D3 r = CrossD(ToD(upwards), f);
    double rl = LengthD(r);
    double ul = LengthD(ToD(upwards));
    // No usable up (zero, or parallel to forward): fall back to the shortest turn from world forward.
    if (ul < 1e-12 || rl < 1e-6 * ul) return FromToRotation(Vector3::forward(), forward);
    r = {r.x / rl, r.y / rl, r.z / rl};
    D3 u = CrossD(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    D3 a = ToD(from), b = ToD(to);
    double al = LengthD(a), bl = LengthD(b);
    if (al < 1e-12 || bl < 1e-12) return identity();
    a = {a.x / al, a.y / al, a.z / al};
    b = {b.x / bl, b.y / bl, b.z / bl};
    D3 c = CrossD(a, b);
    double s = LengthD(c), d = DotD(a, b);
    if (s > 1e-7) return FromUnitAxis({c.x / s, c.y / s, c.z / s}, std::atan2(s, d));
    if (d > 0) return identity();
    // Opposite: turn half way round about the perpendicular closest to up (or to right).
    D3 axis = {0, 1, 0};
    if (std::fabs(a.y) > 0.9999) axis = {1, 0, 0};
    double along = DotD(axis, a);
    axis = {axis.x - a.x * along, axis.y - a.y * along, axis.z - a.z * along};
    double l = LengthD(axis);
    return FromUnitAxis({axis.x / l, axis.y / l, axis.z / l}, kPi);
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    if (angle == 0.0f || maxDegreesDelta >= angle) return to;
    return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& qa, const Quaternion& qb, float t) {
    Quaternion a = Normalize(qa), b = Normalize(qb);
    double cosTheta = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    // q and -q are the same rotation; go along the shorter arc.
    double sign = 1.0;
    if (cosTheta < 0) {
        cosTheta = -cosTheta;
        sign = -1.0;
    }
    double wa, wb;
    if (cosTheta > 0.9999) {
        // Nearly equal: sin(theta) is too small to divide by; a normalised lerp is exact enough.
        wa = 1.0 - t;
        wb = t;
    } else {
        double theta = std::acos(cosTheta);
        double sinTheta = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    wb *= sign;
    return Normalize({float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y), float(wa * a.z + wb * b.z),
                      float(wa * a.w + wb * b.w)});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    float wb = Dot(a, b) < 0 ? -t : t;
    float wa = 1.0f - t;
    return Normalize({wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w});
}

float Quaternion::Angle(const Quaternion& qa, const Quaternion& qb) {
    Quaternion a = Normalize(qa), b = Normalize(qb);
    // r = conj(a) * b is the rotation from a to b; its angle is 2 atan2(|r.xyz|, |r.w|).
    double ax = -a.x, ay = -a.y, az = -a.z, aw = a.w;
    double rx = aw * b.x + ax * b.w + ay * b.z - az * b.y;
    double ry = aw * b.y + ay * b.w + az * b.x - ax * b.z;
    double rz = aw * b.z + az * b.w + ax * b.y - ay * b.x;
    double rw = aw * b.w - ax * b.x - ay * b.y - az * b.z;
    double v = std::sqrt(rx * rx + ry * ry + rz * rz);
    return float(2.0 * std::atan2(v, std::fabs(rw)) * kRad2Deg);
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    Quaternion q = Normalize(*this);
    double v = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
    if (v < 1e-9) {
        degrees = 0.0f;
        axis = Vector3::right();
        return;
    }
    degrees = WrapDegrees(2.0 * std::atan2(v, double(q.w)) * kRad2Deg);
    axis = {float(q.x / v), float(q.y / v), float(q.z / v)};
}

}  // namespace platform
