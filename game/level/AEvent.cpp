/*
 * Registers the event base type and exposes its isActive flag.
 */
#include "game/level/AEvent.h"

#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

PLATFORM_DEFINE_TYPE(AEvent)
void AEvent::Reflect(platform::TypeBuilder<AEvent>& t) { t.Field("isActive", &AEvent::isActive); }

}  // namespace Hollin
