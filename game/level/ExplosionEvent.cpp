#include "game/level/ExplosionEvent.h"

#include <algorithm>

#include "game/characters/Controller.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(ExplosionEvent)
void ExplosionEvent::Reflect(TypeBuilder<ExplosionEvent>& t) {
    t.Field("radius", &ExplosionEvent::radius)
        .Field("force", &ExplosionEvent::force)
        .Field("maxElements", &ExplosionEvent::maxElements)
        .Field("layerMask", &ExplosionEvent::layerMask)
        .Field("center", &ExplosionEvent::center)
        .Property("_collidersArray", &ExplosionEvent::CollidersArray);
}

std::vector<Ref<Collider>> ExplosionEvent::CollidersArray() const {
    return {_collidersArray.begin(), _collidersArray.end()};
}

void ExplosionEvent::Awake() {
    HLBehaviour::Awake();
    _collidersArray.assign(static_cast<size_t>(std::max(maxElements, 0)), nullptr);
}

void ExplosionEvent::OnEnable() {
    Transform* c = center ? center.get() : transform();
    Blast(c->position(), radius, force, layerMask, _collidersArray.data(), static_cast<int>(_collidersArray.size()));
}

void ExplosionEvent::Blast(const Vector3& centre, float radius, float force, int layerMask, Collider** buffer,
                           int capacity) {
    if (capacity <= 0 || !buffer) return;
    std::fill(buffer, buffer + capacity, nullptr);
    const int n = Physics::OverlapSphereNonAlloc(centre, radius, buffer, capacity, layerMask);
    // Handles only: a character thrown down first may switch off colliders later in the list.
    std::vector<Ref<Collider>> found(buffer, buffer + n);
    for (const auto& ref : found) {
        Collider* col = ref.get();
        if (!col) continue;
        GameObject* go = col->gameObject();
        if (auto* character = go->GetComponent<Controller>()) {
            character->Ragdoll(true);
            std::vector<Rigidbody*> bodies;
            go->GetComponentsInChildren<Rigidbody>(bodies);
            for (Rigidbody* b : bodies)
                if (b->isActiveAndEnabled()) b->AddExplosionForce(force, centre, radius, 0, ForceMode::Force);
        } else if (auto* body = go->GetComponent<Rigidbody>()) {
            body->AddExplosionForce(force, centre, radius, 0, ForceMode::Force);
        }
    }
}

}  // namespace Hollin
