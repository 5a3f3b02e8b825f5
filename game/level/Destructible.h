#pragma once
#include <vector>

#include "game/level/Unit.h"
#include "platform/render/ParticleSystem.h"

namespace Hollin {

class Events;

// A breakable prop. Zombies break it like prey (its object carries the "Enemy" tag so the horde's
// target sphere lists it); breaking fires its chain, breaks its linked props, plays its effect and
// switches it off. With `dieOnEnable` it breaks as soon as a chain switches it on.
class Destructible : public Unit {
    PLATFORM_REFLECT(Destructible, Unit)
public:
    Destructible();

    bool dieOnEnable = false;
    platform::Ref<Events> events;
    std::vector<platform::Ref<Destructible>> linked;
    platform::Ref<platform::ParticleSystem> breakEffect;

    void OnEnable() override;
    void Die(platform::Transform* target = nullptr) override;

    bool isDone() const { return _isDone; }

private:
    bool _isDone = false;
};

}  // namespace Hollin
