#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Owner of the consent screen. The consent flags themselves live in HLDataManager.
class GdprManager : public BaseManager {
    HL_REFLECT(GdprManager, BaseManager)
};

}  // namespace Hollin::GameUtils
