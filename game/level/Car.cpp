/*
 * Knocks down zombies on contact: the touched object must itself carry a Controller with the
 * zombie flag set, and other collisions are ignored.
 */
#include "game/level/Car.h"

#include "game/characters/Controller.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Collision.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(Car)
void Car::Reflect(TypeBuilder<Car>&) {}

void Car::OnCollisionEnter(const Collision& collision) {
    if (!collision.gameObject) return;
    if (auto* c = collision.gameObject->GetComponent<Controller>(); c && c->isZombie) c->Ragdoll(false);
}

}  // namespace Hollin
