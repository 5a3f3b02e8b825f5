/*
 * Gathers triangles from the scene's static colliders, bakes them and installs the mesh in the
 * navigation system. CollectGeometry only appends, so one geometry can gather several roots.
 * BakeFromScene runs the steps in order and refuses an empty collection before the baker sees it.
 */
#include "platform/navigation/NavMeshBuilder.h"

#include <stdexcept>

#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace platform {

void NavMeshBuilder::CollectGeometry(const GameObject* root, NavMeshGeometry& geometry) {
    std::vector<Collider*> colliders;
    // With no root and no running engine the list stays empty and nothing is appended, which makes
    // BakeFromScene throw.
    if (root) {
        root->GetComponentsInChildren<Collider>(colliders);
    } else if (Engine::Current()) {
        for (const GameObject* go : Engine::ActiveScene().GetRootGameObjects())
            go->GetComponentsInChildren<Collider>(colliders);
    }
    for (const Collider* c : colliders)
        if (c->IsStaticGeometry()) c->AppendWorldTriangles(geometry.vertices, geometry.indices);
}

NavMeshBakeReport NavMeshBuilder::BakeFromScene(const GameObject* root, const NavMeshBuildSettings& settings,
                                                const NavMeshBakeOptions& options) {
    NavigationSystem& system = NavigationSystem::Instance();
    NavMeshGeometry geometry;
    CollectGeometry(root, geometry);
    if (geometry.empty()) {
        const std::string where = root ? "'" + root->transform()->GetPath() + "'" : std::string("the active scene");
        throw std::invalid_argument("NavMeshBuilder::BakeFromScene: no static box or mesh colliders under " + where);
    }
    NavMeshBakeReport report;
    auto mesh = NavMeshBaker::Bake(geometry, settings, options, &report);
    // Installed only once Bake has returned, so a bake that throws leaves the active mesh as it
    // was.
    system.SetMesh(std::move(mesh));
    return report;
}

}  // namespace platform
