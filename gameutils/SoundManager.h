#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// The sound manager. It plays nothing yet: effects and music arrive with the audio module.
class SoundManager : public BaseManager {
    HL_REFLECT(SoundManager, BaseManager)
};

}  // namespace Hollin::GameUtils
