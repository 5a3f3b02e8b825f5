#pragma once
#include "game/core/HLBehaviour.h"

namespace Hollin {

// A moving car: a zombie it touches falls as a ragdoll (and gets up again later).
class Car : public HLBehaviour {
    PLATFORM_REFLECT(Car, HLBehaviour)
public:
    void OnCollisionEnter(const platform::Collision& collision) override;
};

}  // namespace Hollin
