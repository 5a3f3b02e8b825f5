#include "gameutils/VibrationManager.h"

namespace Hollin::GameUtils {

HL_DEFINE_TYPE(VibrationManager)
void VibrationManager::Reflect(platform::TypeBuilder<VibrationManager>&) {}

}  // namespace Hollin::GameUtils
