/*
 * Registers the climbable marker for reflection with an empty field list.
 */
#include "game/physics/Climbable.h"

#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

PLATFORM_DEFINE_TYPE(Climbable)
void Climbable::Reflect(platform::TypeBuilder<Climbable>&) {}

}  // namespace Hollin
