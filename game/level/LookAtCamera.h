#pragma once
#include "game/core/HLBehaviour.h"

namespace Hollin {

// Keeps its object turned toward the rig's camera: on creation it adds the camera, with weight 1, as a
// source of the look-at constraint on its own object.
class LookAtCamera : public HLBehaviour {
    PLATFORM_REFLECT(LookAtCamera, HLBehaviour)
public:
    void Awake() override;
};

}  // namespace Hollin
