#include "gameutils/GdprManager.h"

namespace Hollin::GameUtils {

HL_DEFINE_TYPE(GdprManager)
void GdprManager::Reflect(platform::TypeBuilder<GdprManager>&) {}

}  // namespace Hollin::GameUtils
