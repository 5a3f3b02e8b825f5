#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/core/Vector3.h"

namespace Hollin {

// Spins its object about `axis`, taken in the object's own frame, at `speed` degrees per second of
// game time.
class Rotating : public HLBehaviour {
    PLATFORM_REFLECT(Rotating, HLBehaviour)
public:
    float speed = 20;
    platform::Vector3 axis{0, 1, 0};

    void Update() override;
};

}  // namespace Hollin
