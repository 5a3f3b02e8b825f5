#include "gameutils/I18nManager.h"

namespace Hollin::GameUtils {

HL_DEFINE_TYPE(I18nManager)
void I18nManager::Reflect(platform::TypeBuilder<I18nManager>&) {}

}  // namespace Hollin::GameUtils
