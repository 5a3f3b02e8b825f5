#include "gameutils/Ads.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"

namespace Hollin::GameUtils {

// Its slot in the managers' registry.
static const BaseManager::RegistrySlot<Ads> registrySlot(BaseManager::CROSSPROMO);

PLATFORM_DEFINE_TYPE(Ads)
void Ads::Reflect(platform::TypeBuilder<Ads>&) {}

}  // namespace Hollin::GameUtils
