#include "game/level/Destructible.h"

#include "game/core/Game.h"
#include "game/level/CheckTargets.h"
#include "game/level/Events.h"
#include "game/level/Player.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Transform.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(Destructible)
void Destructible::Reflect(TypeBuilder<Destructible>& t) {
    t.Field("dieOnEnable", &Destructible::dieOnEnable)
        .Field("events", &Destructible::events)
        .Field("linked", &Destructible::linked)
        .Field("breakEffect", &Destructible::breakEffect)
        .Field("_isDone", &Destructible::_isDone);
}

// Whole, it counts as alive (zombies only attack living prey); it is neither cop, zombie nor infected.
Destructible::Destructible() { isAlive = true; }

void Destructible::OnEnable() {
    if (dieOnEnable) Die(nullptr);
}

void Destructible::Die(Transform*) {
    if (_isDone) return;
    _isDone = true;
    isAlive = false;
    if (events) events->Enable();
    const auto others = linked;
    for (const auto& d : others)
        if (d) d->Die(nullptr);
    if (breakEffect) {
        breakEffect->Play();
        // The effect outlives the prop: it goes to the level's trash at its own size.
        if (GAME && GAME->trash) breakEffect->transform()->SetParent(GAME->trash.get(), true);
        breakEffect->transform()->SetLocalScale(Vector3::one());
    }
    if (PLAYER && PLAYER->checker) PLAYER->checker->Remove(transform());
    if (auto* c = GetComponent<Collider>()) c->SetEnabled(false);
    gameObject()->SetActive(false);
}

}  // namespace Hollin
