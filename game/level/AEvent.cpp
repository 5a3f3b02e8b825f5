/*
 * Registers the base level event for reflection, with its isActive flag.
 */
#include "game/level/AEvent.h"

namespace Hollin {

PLATFORM_DEFINE_TYPE(AEvent)
void AEvent::Reflect(platform::TypeBuilder<AEvent>& t) { t.Field("isActive", &AEvent::isActive); }

}  // namespace Hollin
