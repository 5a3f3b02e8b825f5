/*
 * Registers the manager's type with the reflection system, listing no fields.
 */
#include "gameutils/PushNotificationManager.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(PushNotificationManager)
void PushNotificationManager::Reflect(platform::TypeBuilder<PushNotificationManager>&) {}

}  // namespace Hollin::GameUtils
