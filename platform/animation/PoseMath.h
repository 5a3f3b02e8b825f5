#pragma once
#include <algorithm>
#include <cmath>

#include "platform/core/Quaternion.h"

namespace platform::posemath {

// Slerp along the shorter arc for rotations that are already unit length (clip keys, bone
// rotations), in float: the animation pass runs it for every bone of every figure each frame, and
// the general Quaternion::Slerp (which normalises its inputs in double) costs several times more.
// The result is normalised, so slightly denormalised inputs do no harm.
inline Quaternion SlerpUnit(const Quaternion& a, const Quaternion& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float cosTheta = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    if (cosTheta < 0) {
        cosTheta = -cosTheta;
        sign = -1.0f;
    }
    float wa, wb;
    if (cosTheta > 0.9995f) {
        // Nearly equal: a normalised lerp is exact enough and avoids dividing by a tiny sine.
        wa = 1.0f - t;
        wb = t;
    } else {
        float theta = std::acos(std::min(cosTheta, 1.0f));
        float inv = 1.0f / std::sin(theta);
        wa = std::sin((1.0f - t) * theta) * inv;
        wb = std::sin(t * theta) * inv;
    }
    wb *= sign;
    Quaternion r{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
    float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (!(n > 1e-6f)) return Quaternion::identity();
    float s = 1.0f / n;
    return {r.x * s, r.y * s, r.z * s, r.w * s};
}

}  // namespace platform::posemath
