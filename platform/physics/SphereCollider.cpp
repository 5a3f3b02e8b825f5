/*
 * Holds a sphere's radius for the shape description, calling Changed() only when the value really
 * differs.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/core/ReflectionCodecs.h"

namespace platform {

PLATFORM_DEFINE_TYPE(SphereCollider)
void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) { t.Field("radius", &SphereCollider::radius_); }

void SphereCollider::SetRadius(float value) {
    if (radius_ == value) return;
    radius_ = value;
    Changed();
}

void SphereCollider::FillShape(physics::ShapeDesc& d) const {
    d.type = physics::ShapeType::Sphere;
    // Left unscaled: the world multiplies it by the largest absolute scale axis, so 0.5 under (1,
    // 2, 3) becomes 1.5.
    d.radius = radius_;
}

}  // namespace platform
