#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Owner of push notifications, which this build does not send.
class PushNotificationManager : public BaseManager {
    HL_REFLECT(PushNotificationManager, BaseManager)
};

}  // namespace Hollin::GameUtils
