#pragma once
#include <string>
#include <vector>

#include "game/core/HLBehaviour.h"
#include "platform/scene/Transform.h"

namespace Hollin {

// The trigger volume around the leader that lists the potential prey inside it.
class CheckTargets : public HLBehaviour {
    HL_REFLECT(CheckTargets, HLBehaviour)
public:
    std::vector<platform::Ref<platform::Transform>> targets;
    std::string targetTag = "Enemy";

    void Remove(platform::Transform* target);
    void Reset() { targets = {}; }
};

}  // namespace Hollin
