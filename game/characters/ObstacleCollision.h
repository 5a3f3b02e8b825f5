#pragma once
#include "game/core/HLBehaviour.h"

namespace Hollin {

class Controller;

// On a figure's root: a bullet or a piece of debris that strikes the figure kills it through its
// controller's Die (which decides: people are infected, zombies die unless newly risen or the giant
// leader, infected bodies and the dead are not affected).
class ObstacleCollision : public HLBehaviour {
    PLATFORM_REFLECT(ObstacleCollision, HLBehaviour)
public:
    ObstacleCollision() = default;
    ObstacleCollision(const ObstacleCollision&) = default;

    void Awake() override;
    void OnCollisionEnter(const platform::Collision& collision) override;

private:
    platform::Ref<Controller> _character;
};

}  // namespace Hollin
