#pragma once
#include <string>

#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Owner of push notifications, which this platform does not send.
class PushNotificationManager : public BaseManager {
    PLATFORM_REFLECT(PushNotificationManager, BaseManager)
public:
    void DeleteNotification(const std::string&) {}
    // The notification permission status the analytics report; none on this platform.
    std::string GetStatus() const { return {}; }
};

}  // namespace Hollin::GameUtils
