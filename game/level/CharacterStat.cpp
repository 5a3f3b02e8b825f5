#include "game/level/CharacterStat.h"

#include "game/characters/Controller.h"
#if __has_include("game/physics/ClimbBehaviour.h")
#include "game/physics/ClimbBehaviour.h"
#define HORDE_HAS_CLIMB 1
#endif
#if __has_include("game/physics/FlyingBehaviour.h")
#include "game/physics/FlyingBehaviour.h"
#define HORDE_HAS_FLY 1
#endif

namespace Hollin {

using namespace platform;

HL_DEFINE_TYPE(CharacterStat)
void CharacterStat::Reflect(TypeBuilder<CharacterStat>& t) {
    t.Field("_isLeader", &CharacterStat::_isLeader);
#ifdef HORDE_HAS_CLIMB
    t.Field("_climbBehaviour", &CharacterStat::_climbBehaviour);
#endif
#ifdef HORDE_HAS_FLY
    t.Field("_flyBehaviour", &CharacterStat::_flyBehaviour);
#endif
    t.Field("_controller", &CharacterStat::_controller);
}

void CharacterStat::Awake() {
    HLBehaviour::Awake();
#ifdef HORDE_HAS_CLIMB
    _climbBehaviour = GetComponent<ClimbBehaviour>();
#endif
#ifdef HORDE_HAS_FLY
    _flyBehaviour = GetComponent<FlyingBehaviour>();
#endif
    _controller = GetComponent<Controller>();
}

bool CharacterStat::IsZombie() const { return _controller && _controller->isZombie; }

bool CharacterStat::IsBusy() const {
#ifdef HORDE_HAS_CLIMB
    return _climbBehaviour && _climbBehaviour->IsClimbing();
#else
    return false;
#endif
}

bool CharacterStat::IsFlying() const {
#ifdef HORDE_HAS_FLY
    return _flyBehaviour && _flyBehaviour->IsFlying();
#else
    return false;
#endif
}

}  // namespace Hollin
