#pragma once
#include "game/core/HLBehaviour.h"

namespace Hollin {

// Removes its object `lifeTime` seconds after creation, or `delay` seconds after its
// `collisionToDestroy`-th contact; −1 switches either off.
class DestroyEvent : public HLBehaviour {
    PLATFORM_REFLECT(DestroyEvent, HLBehaviour)
public:
    int lifeTime = -1;
    int delay = -1;
    int collisionToDestroy = -1;

    void Awake() override;
    void OnCollisionEnter(const platform::Collision& collision) override;
};

}  // namespace Hollin
