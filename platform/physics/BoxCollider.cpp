#include "platform/physics/BoxCollider.h"

#include <cmath>

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Transform.h"

namespace platform {

PLATFORM_DEFINE_TYPE(BoxCollider)
void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) { t.Field("size", &BoxCollider::size_); }

void BoxCollider::SetSize(const Vector3& value) {
    if (size_ == value) return;
    size_ = value;
    Changed();
}

void BoxCollider::FillShape(physics::ShapeDesc& d) const {
    d.type = physics::ShapeType::Box;
    d.size = size_;
}

void BoxCollider::AppendWorldTriangles(std::vector<Vector3>& verts, std::vector<int>& indices) const {
    const Transform* t = transform();
    if (!t) return;
    Vector3 h = size_ * 0.5f;
    const int base = static_cast<int>(verts.size());
    // Corner i has x from bit 0, y from bit 1, z from bit 2 (set = +half).
    for (int i = 0; i < 8; ++i) {
        Vector3 local = center_ + Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        verts.push_back(t->TransformPoint(local));
    }
    // Each face as two triangles, wound so that Cross(b - a, c - a) points away from the centre.
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    const Vector3 middle = t->TransformPoint(center_);
    for (const auto& f : faces) {
        int q[4] = {base + f[0], base + f[1], base + f[2], base + f[3]};
        Vector3 n = Vector3::Cross(verts[size_t(q[1])] - verts[size_t(q[0])], verts[size_t(q[2])] - verts[size_t(q[0])]);
        Vector3 faceMid = (verts[size_t(q[0])] + verts[size_t(q[2])]) * 0.5f;
        if (Vector3::Dot(n, faceMid - middle) < 0) std::swap(q[1], q[3]);  // a mirroring scale flips winding
        indices.insert(indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
}

}  // namespace platform
