/*
 * Schedules the removal of its own object through the scene's delayed destroy, from a timer set at
 * creation and from a countdown of contacts.
 */
#include "game/level/DestroyEvent.h"

#include <algorithm>

#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Collision.h"
#include "platform/scene/Scene.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(DestroyEvent)
void DestroyEvent::Reflect(TypeBuilder<DestroyEvent>& t) {
    t.Field("lifeTime", &DestroyEvent::lifeTime)
        .Field("delay", &DestroyEvent::delay)
        .Field("collisionToDestroy", &DestroyEvent::collisionToDestroy);
}

void DestroyEvent::Awake() {
    HLBehaviour::Awake();
    if (lifeTime != -1)
        if (Scene* s = gameObject()->scene()) s->Destroy(gameObject(), static_cast<float>(std::max(lifeTime, 0)));
}

void DestroyEvent::OnCollisionEnter(const Collision&) {
    // The field itself is the counter, so −1 has to be ruled out before the decrement. Starting at
    // 2, the first contact leaves 1 and the second reaches 0 and schedules the removal.
    if (collisionToDestroy == -1) return;
    collisionToDestroy -= 1;
    // A delay of −1 (none given) destroys at the end of this frame.
    if (collisionToDestroy <= 0)
        if (Scene* s = gameObject()->scene()) s->Destroy(gameObject(), static_cast<float>(std::max(delay, 0)));
}

}  // namespace Hollin
