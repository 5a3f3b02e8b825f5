/*
 * Registers the request manager for reflection, with no fields of its own listed.
 */
#include "gameutils/RequestManager.h"

#include "platform/core/ReflectionCodecs.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(RequestManager)
void RequestManager::Reflect(platform::TypeBuilder<RequestManager>&) {}

}  // namespace Hollin::GameUtils
