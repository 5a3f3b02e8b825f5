/*
 * Searches a sphere for colliders and throws what it finds: characters become ragdolls and have
 * their bodies pushed, other bodies are pushed directly. Awake sizes the component's buffer, and
 * OnEnable hands it to the static Blast, which takes the buffer's size as its limit. Blast works
 * on what it is passed plus a static scratch array, so other components can call it with buffers
 * of their own.
 */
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
        .Field("_collidersArray", &ExplosionEvent::_collidersArray);
}

void ExplosionEvent::Awake() {
    HLBehaviour::Awake();
    // This size is the blast's capacity. A negative maxElements becomes 0, and Blast then returns
    // without searching.
    _collidersArray.assign(static_cast<size_t>(std::max(maxElements, 0)), nullptr);
}

void ExplosionEvent::OnEnable() {
    Transform* c = center ? center.get() : transform();
    Blast(c->position(), radius, force, layerMask, _collidersArray);
}

void ExplosionEvent::CheckRadius(AssetCheck& check, float radius) {
    // Negated so that NaN, which fails every ordering test, is reported too.
    if (!(radius >= 0)) check.Error(".radius", "a blast's radius must be 0 or more, got " + std::to_string(radius));
}

void ExplosionEvent::Blast(const Vector3& centre, float radius, float force, int layerMask,
                           std::vector<Ref<Collider>>& buffer) {
    const int capacity = static_cast<int>(buffer.size());
    if (capacity <= 0) return;
    // The physics query writes plain pointers; they are turned into references at once and never
    // kept, since a caught figure may be destroyed long before the next blast.
    static std::vector<Collider*> query;
    query.assign(buffer.size(), nullptr);
    const int n = Physics::OverlapSphereNonAlloc(centre, radius, query.data(), capacity, layerMask);
    // Slots past n must not keep references from a larger blast: after 8 hits, a blast with 3
    // leaves slots 3 to 7 empty.
    std::fill(buffer.begin(), buffer.end(), nullptr);
    std::copy(query.begin(), query.begin() + n, buffer.begin());
    query.assign(query.size(), nullptr);
    // A copy of the handles: a character thrown down first may switch off colliders later in the list.
    const std::vector<Ref<Collider>> found(buffer.begin(), buffer.begin() + n);
    for (const auto& ref : found) {
        Collider* col = ref.get();
        if (!col) continue;
        GameObject* go = col->gameObject();
        if (auto* character = go->GetComponent<Controller>()) {
            // The bodies are gathered after this call, so the active test below sees the state
            // Ragdoll left them in.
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
