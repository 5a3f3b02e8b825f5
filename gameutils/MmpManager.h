#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Bridge to the attribution service, which this build does not reach.
class MmpManager : public BaseManager {
    HL_REFLECT(MmpManager, BaseManager)
};

}  // namespace Hollin::GameUtils
