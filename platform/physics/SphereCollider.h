#pragma once
#include "platform/physics/Collider.h"

namespace platform {

// A sphere; under a non-uniform scale it takes the largest axis.
class SphereCollider : public Collider {
    PLATFORM_REFLECT(SphereCollider, Collider)
public:
    SphereCollider() = default;
    SphereCollider(const SphereCollider& o) : Collider(o), radius_(o.radius_) {}

    float radius() const { return radius_; }
    void SetRadius(float value);

    void FillShape(physics::ShapeDesc& d) const override;

private:
    float radius_ = 0.5f;
};

}  // namespace platform
