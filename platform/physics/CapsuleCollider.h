#pragma once
#include "platform/physics/Collider.h"

namespace platform {

// A capsule along one local axis (`direction` 0 x, 1 y, 2 z); `height` includes both caps.
class CapsuleCollider : public Collider {
    PLATFORM_REFLECT(CapsuleCollider, Collider)
public:
    CapsuleCollider() = default;
    CapsuleCollider(const CapsuleCollider& o)
        : Collider(o), radius_(o.radius_), height_(o.height_), direction_(o.direction_) {}

    float radius() const { return radius_; }
    void SetRadius(float value);
    float height() const { return height_; }
    void SetHeight(float value);
    int direction() const { return direction_; }
    void SetDirection(int value);

    void FillShape(physics::ShapeDesc& d) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace platform
