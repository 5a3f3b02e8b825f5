/*
 * Supplies a triangle mesh to the simulation and its world-space surface to other callers. The
 * physics scene builds mesh_ from the two vectors before it calls FillShape, and a refresh
 * destroys it, so new data reaches the simulation through Changed().
 */
#include "platform/physics/MeshCollider.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/scene/Transform.h"

namespace platform {

PLATFORM_DEFINE_TYPE(MeshCollider)
void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
    t.Field("vertices", &MeshCollider::vertices_).Field("triangles", &MeshCollider::triangles_);
}

MeshCollider::~MeshCollider() = default;

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    Changed();
}

void MeshCollider::FillShape(physics::ShapeDesc& d) const {
    d.type = physics::ShapeType::Mesh;
    d.mesh = mesh_;
}

void MeshCollider::AppendWorldTriangles(std::vector<Vector3>& verts, std::vector<int>& indices) const {
    const Transform* t = transform();
    if (!t) return;
    // Indices count from this mesh's first vertex: with 8 vertices already in verts, triangle (0,
    // 1, 2) is appended as (8, 9, 10).
    const int base = static_cast<int>(verts.size());
    for (const Vector3& v : vertices_) verts.push_back(t->TransformPoint(v));
    // One or two leftover indices at the end are ignored.
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        int n = static_cast<int>(vertices_.size());
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;  // refused when simulated
        indices.insert(indices.end(), {base + a, base + b, base + c});
    }
}

}  // namespace platform
