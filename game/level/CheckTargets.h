#pragma once
#include <string>
#include <vector>

#include "game/core/HLBehaviour.h"
#include "platform/scene/Transform.h"

namespace Hollin {

// The trigger volume around the leader that lists the potential prey inside it: every collider that
// enters carrying `targetTag` is listed (once) and taken off when it leaves still carrying it. The tag
// is tested at entry and exit only, so a target whose tag changes inside stays until removed.
class CheckTargets : public HLBehaviour {
    PLATFORM_REFLECT(CheckTargets, HLBehaviour)
public:
    std::vector<platform::Ref<platform::Transform>> targets;
    std::string targetTag = "Enemy";

    void Remove(platform::Transform* target);
    void Reset() { targets = {}; }

    void OnTriggerEnter(platform::Collider* other) override;
    void OnTriggerExit(platform::Collider* other) override;
};

}  // namespace Hollin
