#pragma once
#include "platform/core/Vector3.h"

namespace platform {

// A half-line: where a screen tap points into the world, or what a ray cast follows.
struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::forward();  // unit length

    constexpr Ray() = default;
    Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.Normalized()) {}

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace platform
