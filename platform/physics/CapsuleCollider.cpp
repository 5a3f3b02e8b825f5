/*
 * Holds the dimensions of a capsule and has its simulated shape rebuilt when a setter receives a
 * value that differs from the stored one. The rebuild calls FillShape again from inside Changed(),
 * so a setter has to store the new value first.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/core/ReflectionCodecs.h"

namespace platform {

PLATFORM_DEFINE_TYPE(CapsuleCollider)
void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Field("radius", &CapsuleCollider::radius_)
        .Field("height", &CapsuleCollider::height_)
        .Field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::SetRadius(float value) {
    if (radius_ == value) return;
    radius_ = value;
    Changed();
}

void CapsuleCollider::SetHeight(float value) {
    if (height_ == value) return;
    height_ = value;
    Changed();
}

void CapsuleCollider::SetDirection(int value) {
    if (direction_ == value) return;
    direction_ = value;
    Changed();
}

void CapsuleCollider::FillShape(physics::ShapeDesc& d) const {
    d.type = physics::ShapeType::Capsule;
    d.radius = radius_;
    d.height = height_;
    d.direction = direction_;
}

}  // namespace platform
