#pragma once
#include "platform/navigation/NavMeshBaker.h"
#include "platform/navigation/NavMeshGeometry.h"

namespace platform {

class GameObject;

// Bakes the navigation mesh of a scene from its static physics geometry: every enabled, solid
// collider of an active object that moves with no Rigidbody (Collider::IsStaticGeometry), as the
// triangles it reports. Box and mesh colliders give triangles; spheres and capsules are not baked.
class NavMeshBuilder {
public:
    // Appends the static geometry of `root` and everything under it (of every root of the active
    // scene when null) to `geometry`.
    static void CollectGeometry(const GameObject* root, NavMeshGeometry& geometry);

    // Collects, bakes (through the cache in options.cacheDir, if given) and installs the result as the
    // active mesh of the running engine. Throws std::invalid_argument when there is no static geometry
    // to bake, naming the root; other errors as NavMeshBaker::Bake.
    static NavMeshBakeReport BakeFromScene(const GameObject* root, const NavMeshBuildSettings& settings = {},
                                           const NavMeshBakeOptions& options = {});
};

}  // namespace platform
