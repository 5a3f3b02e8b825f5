#include "gameutils/MmpManager.h"

namespace Hollin::GameUtils {

HL_DEFINE_TYPE(MmpManager)
void MmpManager::Reflect(platform::TypeBuilder<MmpManager>&) {}

}  // namespace Hollin::GameUtils
