/*
 * Fills service slots from links first, then from scene roots, testing for completeness only after
 * a root has passed through every fill.
 */
#include "platform/scene/ServiceRegistry.h"

#include "platform/scene/Scene.h"

namespace platform {

void ServiceRegistry::Fill(const Scene& scene, bool (*complete)()) const {
    for (const auto& link : links_) link();
    if (complete()) return;
    for (GameObject* root : scene.GetRootGameObjects()) {
        for (const auto& fill : fills_) fill(root);
        if (complete()) return;
    }
}

}  // namespace platform
