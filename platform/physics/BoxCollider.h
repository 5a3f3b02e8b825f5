#pragma once
#include "platform/physics/Collider.h"

namespace platform {

// A box of `size` centred on `center` in the object's local space.
class BoxCollider : public Collider {
    PLATFORM_REFLECT(BoxCollider, Collider)
public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider& o) : Collider(o), size_(o.size_) {}

    const Vector3& size() const { return size_; }
    void SetSize(const Vector3& value);

    void FillShape(physics::ShapeDesc& d) const override;
    // The 12 triangles of the box's faces, facing outwards.
    void AppendWorldTriangles(std::vector<Vector3>& verts, std::vector<int>& indices) const override;

private:
    Vector3 size_ = Vector3::one();
};

}  // namespace platform
