#pragma once
#include "game/core/HLBehaviour.h"

namespace Hollin {

// Marks an object that zombies may climb. It has no data: a climbing character only asks whether the
// object it touches carries one.
class Climbable : public HLBehaviour {
    PLATFORM_REFLECT(Climbable, HLBehaviour)
};

}  // namespace Hollin
