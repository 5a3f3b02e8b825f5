#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Owner of the settings panel.
class SettingManager : public BaseManager {
    HL_REFLECT(SettingManager, BaseManager)
};

}  // namespace Hollin::GameUtils
