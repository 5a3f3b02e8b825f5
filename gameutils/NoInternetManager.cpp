#include "gameutils/NoInternetManager.h"

namespace Hollin::GameUtils {

HL_DEFINE_TYPE(NoInternetManager)
void NoInternetManager::Reflect(platform::TypeBuilder<NoInternetManager>&) {}

}  // namespace Hollin::GameUtils
