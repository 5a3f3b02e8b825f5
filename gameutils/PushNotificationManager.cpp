/*
 * Registers the push notification manager for reflection, with no fields of its own listed.
 */
#include "gameutils/PushNotificationManager.h"

#include "platform/core/ReflectionCodecs.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(PushNotificationManager)
void PushNotificationManager::Reflect(platform::TypeBuilder<PushNotificationManager>&) {}

}  // namespace Hollin::GameUtils
