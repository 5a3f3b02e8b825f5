#include "game/level/AEvent.h"

namespace Hollin {

HL_DEFINE_TYPE(AEvent)
void AEvent::Reflect(platform::TypeBuilder<AEvent>& t) { t.Field("isActive", &AEvent::isActive); }

}  // namespace Hollin
