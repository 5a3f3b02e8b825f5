#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// The haptics manager. Desktop devices have no haptics, so requests are dropped.
class VibrationManager : public BaseManager {
    HL_REFLECT(VibrationManager, BaseManager)
};

}  // namespace Hollin::GameUtils
