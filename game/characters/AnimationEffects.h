#pragma once
#include "game/core/HLBehaviour.h"

namespace Hollin {

class Controller;
class ShootingBehaviour;

// The receiver of the animation events of a figure's clips, on the object of its animator: `Shoot`
// fires the figure's gun, `Ragdoll(chance)` knocks the figure down (not infected) one time in `chance`.
class AnimationEffects : public HLBehaviour {
    PLATFORM_REFLECT(AnimationEffects, HLBehaviour)
public:
    AnimationEffects() = default;
    AnimationEffects(const AnimationEffects&) = default;

    void Awake() override;
    void Shoot();
    void Ragdoll(int chance);

private:
    platform::Ref<Controller> _character;
    platform::Ref<ShootingBehaviour> _shootingBehaviour;
};

}  // namespace Hollin
