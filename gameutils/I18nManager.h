#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Owner of the language switch. The chosen language lives in HLDataManager.
class I18nManager : public BaseManager {
    HL_REFLECT(I18nManager, BaseManager)
};

}  // namespace Hollin::GameUtils
