/*
 * Registers the rating manager for reflection, with isShow as its one listed field.
 */
#include "gameutils/RateManager.h"

#include "platform/core/ReflectionCodecs.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(RateManager)
void RateManager::Reflect(platform::TypeBuilder<RateManager>& t) { t.Field("isShow", &RateManager::isShow); }

}  // namespace Hollin::GameUtils
