/*
 * Registers the four status flags of a unit for reflection, under their member names.
 */
#include "game/level/Unit.h"

#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

PLATFORM_DEFINE_TYPE(Unit)
void Unit::Reflect(platform::TypeBuilder<Unit>& t) {
    t.Field("isAlive", &Unit::isAlive).Field("isCop", &Unit::isCop).Field("isZombie", &Unit::isZombie).Field("isInfected", &Unit::isInfected);
}

}  // namespace Hollin
