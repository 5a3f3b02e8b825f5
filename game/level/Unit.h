#pragma once
#include "game/core/HLBehaviour.h"

namespace platform {
class Transform;
}

namespace Hollin {

// Base of everything that can die, with its four status flags.
class Unit : public HLBehaviour {
    PLATFORM_REFLECT(Unit, HLBehaviour)
public:
    bool isAlive = true;
    bool isCop = false;
    bool isZombie = false;
    bool isInfected = false;

    // What happens when the unit is killed by `target`; nothing for a plain unit.
    virtual void Die(platform::Transform* target = nullptr) {}
};

}  // namespace Hollin
