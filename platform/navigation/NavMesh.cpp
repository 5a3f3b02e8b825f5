/*
 * Forwards each query to the mesh held by the NavigationSystem, if one exists, and gives its own
 * empty answer otherwise. A query fetches the mesh afresh through active() and holds shared
 * ownership of it until the call returns.
 */
#include "platform/navigation/NavMesh.h"

#include <limits>

#include "platform/navigation/NavigationSystem.h"

namespace platform {

std::shared_ptr<const NavMeshData> NavMesh::active() {
    const NavigationSystem* s = NavigationSystem::Find();
    return s ? s->mesh() : nullptr;
}

bool NavMesh::SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
    if (auto mesh = active()) return mesh->SamplePosition(sourcePosition, hit, maxDistance, areaMask);
    hit = NavMeshHit{};
    hit.position = sourcePosition;
    // Infinite, so a caller comparing distances cannot take this miss for a near point.
    hit.distance = std::numeric_limits<float>::infinity();
    return false;
}

bool NavMesh::CalculatePath(const Vector3& sourcePosition, const Vector3& targetPosition, int areaMask,
                            NavMeshPath& path) {
    if (auto mesh = active()) return mesh->CalculatePath(sourcePosition, targetPosition, areaMask, path);
    path.ClearCorners();
    return false;
}

}  // namespace platform
