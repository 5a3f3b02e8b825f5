#include "gameutils/SoundManager.h"

namespace Hollin::GameUtils {

HL_DEFINE_TYPE(SoundManager)
void SoundManager::Reflect(platform::TypeBuilder<SoundManager>&) {}

}  // namespace Hollin::GameUtils
