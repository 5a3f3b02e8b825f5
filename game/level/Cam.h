#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/scene/Transform.h"

namespace Hollin {

// The camera rig: follows the leader at a distance that grows with the horde.
class Cam : public HLBehaviour {
    HL_REFLECT(Cam, HLBehaviour)
public:
    // Starts following `target`, gliding there over `timing` seconds (0: at once).
    void Follow(platform::Transform* target, float timing);
    // Prepares the rig for a new level.
    void Reset();

    platform::Transform* target() const { return _target.get(); }

private:
    platform::Ref<platform::Transform> _target;
};

}  // namespace Hollin
