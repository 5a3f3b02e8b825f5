#pragma once
#include "game/core/HLBehaviour.h"

namespace Hollin {

class ClimbBehaviour;
class Controller;
class FlyingBehaviour;

// A character's status at a glance: whether it leads the horde, is a zombie, is busy climbing or flies.
class CharacterStat : public HLBehaviour {
    PLATFORM_REFLECT(CharacterStat, HLBehaviour)
public:
    void Awake() override;

    void SetLeader() { _isLeader = true; }
    bool IsLeader() const { return _isLeader; }
    // The controller's zombie flag; false without a controller.
    bool IsZombie() const;
    // True while the character has a climbing behaviour and is climbing.
    bool IsBusy() const;
    bool IsFlying() const;

private:
    bool _isLeader = false;
    platform::Ref<ClimbBehaviour> _climbBehaviour;
    platform::Ref<FlyingBehaviour> _flyBehaviour;
    platform::Ref<Controller> _controller;
};

}  // namespace Hollin
