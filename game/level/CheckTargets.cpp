/*
 * Maintains a list of the tagged transforms inside a trigger: entering adds one, leaving takes it
 * out through Remove.
 */
#include "game/level/CheckTargets.h"

#include <algorithm>

#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(CheckTargets)
void CheckTargets::Reflect(TypeBuilder<CheckTargets>& t) {
    t.Field("targets", &CheckTargets::targets).Field("targetTag", &CheckTargets::targetTag);
}

void CheckTargets::Remove(Transform* target) {
    // A target that is not listed is ignored; one erase is enough because OnTriggerEnter adds no
    // duplicates.
    auto it = std::find_if(targets.begin(), targets.end(), [&](const auto& r) { return r.get() == target; });
    if (it != targets.end()) targets.erase(it);
}

void CheckTargets::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag(targetTag)) return;
    Transform* t = other->transform();
    // Two colliders on one object share a transform, so the second to enter adds nothing.
    if (std::none_of(targets.begin(), targets.end(), [&](const auto& r) { return r.get() == t; }))
        targets.emplace_back(t);
}

void CheckTargets::OnTriggerExit(Collider* other) {
    if (!other || !other->gameObject()->CompareTag(targetTag)) return;
    Remove(other->transform());
}

}  // namespace Hollin
