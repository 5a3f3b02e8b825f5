/*
 * Answers questions about a character's state by asking the components beside it. Awake looks
 * these up once and keeps the references, so one added later goes unnoticed, and a missing one
 * makes its query return false.
 */
#include "game/level/CharacterStat.h"

#include "game/characters/Controller.h"
#include "game/physics/ClimbBehaviour.h"
#include "game/physics/FlyingBehaviour.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(CharacterStat)
void CharacterStat::Reflect(TypeBuilder<CharacterStat>& t) {
    t.Field("_isLeader", &CharacterStat::_isLeader);
    t.Field("_climbBehaviour", &CharacterStat::_climbBehaviour);
    t.Field("_flyBehaviour", &CharacterStat::_flyBehaviour);
    t.Field("_controller", &CharacterStat::_controller);
}

void CharacterStat::Awake() {
    HLBehaviour::Awake();
    // The lookups overwrite whatever the reflected fields held before.
    _climbBehaviour = GetComponent<ClimbBehaviour>();
    _flyBehaviour = GetComponent<FlyingBehaviour>();
    _controller = GetComponent<Controller>();
}

bool CharacterStat::IsZombie() const { return _controller && _controller->isZombie; }

bool CharacterStat::IsBusy() const { return _climbBehaviour && _climbBehaviour->IsClimbing(); }

bool CharacterStat::IsFlying() const { return _flyBehaviour && _flyBehaviour->IsFlying(); }

}  // namespace Hollin
