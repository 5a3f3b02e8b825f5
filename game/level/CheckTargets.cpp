#include "game/level/CheckTargets.h"

#include <algorithm>

namespace Hollin {

HL_DEFINE_TYPE(CheckTargets)
void CheckTargets::Reflect(platform::TypeBuilder<CheckTargets>& t) {
    t.Field("targets", &CheckTargets::targets).Field("targetTag", &CheckTargets::targetTag);
}

void CheckTargets::Remove(platform::Transform* target) {
    auto it = std::find_if(targets.begin(), targets.end(), [&](const auto& r) { return r.get() == target; });
    if (it != targets.end()) targets.erase(it);
}

}  // namespace Hollin
