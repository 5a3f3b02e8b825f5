#include "platform/navigation/NavMeshGeometry.h"

namespace platform {

void NavMeshGeometry::AddTriangles(const std::vector<Vector3>& verts, const std::vector<int>& tris) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    indices.reserve(indices.size() + tris.size());
    for (int i : tris) indices.push_back(base + i);  // out-of-range indices are reported by the bake
}

void NavMeshGeometry::AddBox(const Vector3& center, const Vector3& size, const Quaternion& rotation) {
    const Vector3 h = size * 0.5f;
    const int base = static_cast<int>(vertices.size());
    // Corner i has x from bit 0, y from bit 1, z from bit 2.
    for (int i = 0; i < 8; ++i) {
        Vector3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        vertices.push_back(center + rotation * local);
    }
    // Each face as a quad a-b-c-d running clockwise seen from outside.
    static const int faces[6][4] = {
        {2, 6, 7, 3},  // +y: top
        {0, 1, 5, 4},  // -y: bottom
        {1, 3, 7, 5},  // +x
        {0, 4, 6, 2},  // -x
        {4, 5, 7, 6},  // +z
        {0, 2, 3, 1},  // -z
    };
    for (const auto& f : faces) {
        const int q[6] = {f[0], f[1], f[2], f[0], f[2], f[3]};
        for (int v : q) indices.push_back(base + v);
    }
}

void NavMeshGeometry::AddGround(float minX, float minZ, float maxX, float maxZ, float y) {
    const int base = static_cast<int>(vertices.size());
    vertices.push_back({minX, y, minZ});
    vertices.push_back({minX, y, maxZ});
    vertices.push_back({maxX, y, maxZ});
    vertices.push_back({maxX, y, minZ});
    for (int v : {0, 1, 2, 0, 2, 3}) indices.push_back(base + v);
}

}  // namespace platform
