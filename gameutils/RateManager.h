#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Owner of the app-rating prompt, which this build does not show.
class RateManager : public BaseManager {
    HL_REFLECT(RateManager, BaseManager)
};

}  // namespace Hollin::GameUtils
