#pragma once
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace platform {

// The triangle soup a navigation mesh is baked from: world-space vertices and three indices per
// triangle.
//
// Winding matters: a triangle faces up when its vertices run clockwise seen from above (the engine's
// front-face convention: (0,0,0), (0,0,1), (1,0,0) faces +y). Only triangles facing up and no steeper
// than the agent slope are walkable; the others only block. Closed solids (boxes, convex hulls, closed
// meshes) should face outwards: the floor inside a solid is recognised as covered and carries no mesh,
// even when the solid sits on or slightly sinks into the ground.
class NavMeshGeometry {
public:
    std::vector<Vector3> vertices;
    std::vector<int> indices;

    // Appends triangles whose indices refer to `verts` (they are offset onto the end of this soup).
    void AddTriangles(const std::vector<Vector3>& verts, const std::vector<int>& tris);
    // A closed box, faces outwards.
    void AddBox(const Vector3& center, const Vector3& size, const Quaternion& rotation = Quaternion::identity());
    // A single upward-facing rectangle at height y spanning [min.x, max.x] x [min.z, max.z].
    void AddGround(float minX, float minZ, float maxX, float maxZ, float y = 0.0f);

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    bool empty() const { return indices.empty(); }
};

}  // namespace platform
