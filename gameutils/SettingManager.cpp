#include "gameutils/SettingManager.h"

namespace Hollin::GameUtils {

HL_DEFINE_TYPE(SettingManager)
void SettingManager::Reflect(platform::TypeBuilder<SettingManager>&) {}

}  // namespace Hollin::GameUtils
