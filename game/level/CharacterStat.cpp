#include "game/level/CharacterStat.h"

#include "game/characters/Controller.h"

namespace Hollin {

using namespace platform;

HL_DEFINE_TYPE(CharacterStat)
void CharacterStat::Reflect(TypeBuilder<CharacterStat>& t) {
    t.Field("_isLeader", &CharacterStat::_isLeader);
    t.Field("_controller", &CharacterStat::_controller);
}

void CharacterStat::Awake() {
    HLBehaviour::Awake();
    _controller = GetComponent<Controller>();
}

bool CharacterStat::IsZombie() const { return _controller && _controller->isZombie; }

// Characters cannot climb or fly yet: nothing makes them busy or airborne.
bool CharacterStat::IsBusy() const { return false; }

bool CharacterStat::IsFlying() const { return false; }

}  // namespace Hollin
