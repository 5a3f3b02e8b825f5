#pragma once
#include <memory>

#include "platform/core/Vector3.h"
#include "platform/navigation/NavMeshAreas.h"
#include "platform/navigation/NavMeshData.h"
#include "platform/navigation/NavMeshHit.h"
#include "platform/navigation/NavMeshPath.h"

namespace platform {

// Queries on the active scene's navigation mesh (the one NavMeshBuilder::BakeFromScene installed in
// the running engine). Without an engine or a mesh every query finds nothing.
class NavMesh {
public:
    static constexpr int AllAreas = kNavMeshAllAreas;

    // The mesh point nearest `sourcePosition` within `maxDistance` on the areas in `areaMask`.
    static bool SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
    // A path between two points (see NavMeshData::CalculatePath); true for complete and partial paths.
    static bool CalculatePath(const Vector3& sourcePosition, const Vector3& targetPosition, int areaMask,
                              NavMeshPath& path);
    // The active mesh; null when there is none.
    static std::shared_ptr<const NavMeshData> active();
};

}  // namespace platform
