#pragma once
#include "game/core/HLBehaviour.h"

namespace Hollin {

// A level event that a chain (Events) starts: an obstacle that tips over, an explosive that becomes
// live. What `isActive` means is up to the subclass.
class AEvent : public HLBehaviour {
    PLATFORM_REFLECT(AEvent, HLBehaviour)
public:
    bool isActive = true;

    // Starts the event; nothing for a plain event.
    virtual void Enable() {}
};

}  // namespace Hollin
