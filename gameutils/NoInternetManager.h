#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Shows the blocking screen when the device is offline. Desktop builds are always online, so it stays hidden.
class NoInternetManager : public BaseManager {
    HL_REFLECT(NoInternetManager, BaseManager)
};

}  // namespace Hollin::GameUtils
