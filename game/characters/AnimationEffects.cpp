#include "game/characters/AnimationEffects.h"

#include "game/characters/Controller.h"
#include "game/characters/ShootingBehaviour.h"
#include "game/core/Game.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(AnimationEffects)
void AnimationEffects::Reflect(TypeBuilder<AnimationEffects>& t) {
    t.Field("_character", &AnimationEffects::_character)
        .Field("_shootingBehaviour", &AnimationEffects::_shootingBehaviour)
        .Method("Shoot", &AnimationEffects::Shoot)
        .Method("Ragdoll", &AnimationEffects::Ragdoll);
}

void AnimationEffects::Awake() {
    HLBehaviour::Awake();
    _character = GetComponentInParent<Controller>();
    _shootingBehaviour = GetComponentInParent<ShootingBehaviour>();
}

// The templates place these events only where their receivers exist (a gun on cops, a Controller above
// every animator); a missing one leaves the event with nothing to act on.
void AnimationEffects::Shoot() {
    // A shot clip still running when play ends fires nothing.
    if (GAME && GAME->state() != Game::States::Playing) return;
    if (_shootingBehaviour) _shootingBehaviour->Shoot();
}

void AnimationEffects::Ragdoll(int chance) {
    if (Random::Range(0, chance) == 0 && _character) _character->Ragdoll(false);
}

}  // namespace Hollin
