#include "gameutils/Ads.h"

namespace Hollin::GameUtils {

HL_DEFINE_TYPE(Ads)
void Ads::Reflect(platform::TypeBuilder<Ads>&) {}

}  // namespace Hollin::GameUtils
