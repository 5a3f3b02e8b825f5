#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// The cross-promotion box of the utility layer. This game shows no cross-promotion.
class Ads : public BaseManager {
    PLATFORM_REFLECT(Ads, BaseManager)
};

}  // namespace Hollin::GameUtils
