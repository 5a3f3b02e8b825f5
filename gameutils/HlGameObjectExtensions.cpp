/*
 * Creates child objects with a neutral world placement and finds children by name. Both searches
 * return null when nothing matches, and `assert` decides just whether that is logged as an error.
 */
#include "gameutils/HlGameObjectExtensions.h"

#include "platform/core/Log.h"
#include "platform/scene/Scene.h"

namespace Hollin::GameUtils {

using namespace platform;

GameObject* HlGameObjectExtensions::AddGameObject(GameObject* that, const std::string& n) {
    GameObject* go = that->scene()->CreateGameObject(n, that->transform());
    // Keep the world placement of a fresh object: the origin, no rotation, unit scale.
    go->transform()->SetPosition(Vector3::zero());
    go->transform()->SetRotation(Quaternion::identity());
    // Local scale is multiplied by the parent's world scale, so its inverse gives unit scale: a
    // parent at (2, 4, 1) gets a child at (0.5, 0.25, 1). An axis of 0 has no inverse and yields 0
    // rather than a division by zero.
    Vector3 parentScale = that->transform()->lossyScale();
    auto inv = [](float v) { return v != 0 ? 1.0f / v : 0.0f; };
    go->transform()->SetLocalScale({inv(parentScale.x), inv(parentScale.y), inv(parentScale.z)});
    return go;
}

namespace {
void Missing(GameObject* that, const std::string& n, bool assert) {
    if (assert) Log::Error(that->name + " do not have object " + n);
}

GameObject* FindRec(GameObject* that, const std::string& n) {
    for (Transform* child : that->transform()->children()) {
        if (child->gameObject()->name == n) return child->gameObject();
        if (GameObject* found = FindRec(child->gameObject(), n)) return found;
    }
    return nullptr;
}
}  // namespace

GameObject* HlGameObjectExtensions::GetChildGameObjectByName(GameObject* that, const std::string& n, bool assert) {
    for (Transform* child : that->transform()->children())
        if (child->gameObject()->name == n) return child->gameObject();
    Missing(that, n, assert);
    return nullptr;
}

GameObject* HlGameObjectExtensions::GetChildGameObjectByNameRec(GameObject* that, const std::string& n, bool assert) {
    // The recursion sits in FindRec so that a miss is logged once, for the starting object, not at
    // every level.
    GameObject* found = FindRec(that, n);
    if (!found) Missing(that, n, assert);
    return found;
}

}  // namespace Hollin::GameUtils
