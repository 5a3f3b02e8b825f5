#include "game/bonuses/BonusManager.h"

namespace Hollin {

HL_DEFINE_TYPE(BonusManager)
void BonusManager::Reflect(platform::TypeBuilder<BonusManager>&) {}

}  // namespace Hollin
