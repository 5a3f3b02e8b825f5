#pragma once
#include "platform/physics/Collider.h"

namespace platform {

// Static level geometry: a triangle mesh in the object's local space. It never joins a Rigidbody.
class MeshCollider : public Collider {
    PLATFORM_REFLECT(MeshCollider, Collider)
public:
    MeshCollider() = default;
    MeshCollider(const MeshCollider& o) : Collider(o), vertices_(o.vertices_), triangles_(o.triangles_) {}
    ~MeshCollider() override;

    const std::vector<Vector3>& vertices() const { return vertices_; }
    // Three indices into vertices per triangle.
    const std::vector<int>& triangles() const { return triangles_; }
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);

    void FillShape(physics::ShapeDesc& d) const override;
    bool JoinsRigidbody() const override { return false; }
    void AppendWorldTriangles(std::vector<Vector3>& verts, std::vector<int>& indices) const override;

private:
    friend class PhysicsScene;
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    physics::MeshId mesh_;  // built from the data while simulated
};

}  // namespace platform
