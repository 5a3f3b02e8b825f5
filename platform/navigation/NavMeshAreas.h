#pragma once

namespace platform {

// Area masks select mesh areas one bit per area. Everything baked from geometry is area 0
// ("Walkable"), so masks that include bit 0 see the whole mesh.
inline constexpr int kNavMeshWalkableArea = 0;
inline constexpr int kNavMeshAllAreas = -1;

}  // namespace platform
