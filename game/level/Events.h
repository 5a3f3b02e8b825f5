#pragma once
#include <vector>

#include "game/core/HLBehaviour.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

class AEvent;

// The wiring of a level machine: when the chain fires, its events start and objects are switched on
// and off. Fired by a pressure plate (on itself) and by a breaking Destructible.
class Events : public HLBehaviour {
    PLATFORM_REFLECT(Events, HLBehaviour)
public:
    std::vector<platform::Ref<platform::GameObject>> toActivate;
    std::vector<platform::Ref<platform::GameObject>> toDeactivate;
    std::vector<platform::Ref<AEvent>> events;

    // Fires the chain: every event in order, then the switches on, then the switches off.
    void Enable();
};

}  // namespace Hollin
