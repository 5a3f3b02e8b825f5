#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/scene/Transform.h"

namespace platform {
class ParticleSystem;
}

namespace Hollin {

// A cop's gun. The cop's "Attack" clip fires it through its `Shoot` event: a bullet leaves the muzzle
// along the barrel, with the muzzle flash, the ejected shells and the shot sound, and the gun is then
// not ready for `shootingTiming` seconds. Readiness only gates the AI's replay of the clip; Shoot()
// itself always fires.
class ShootingBehaviour : public HLBehaviour {
    PLATFORM_REFLECT(ShootingBehaviour, HLBehaviour)
public:
    // Seconds after a shot during which the gun is not ready.
    float shootingTiming = 1;
    // The muzzle: bullets and the flash start here; the AI measures its target distance from here.
    platform::Ref<platform::Transform> shotSpot;
    // A point behind the muzzle on the barrel's axis: the shot goes from it through shotSpot.
    platform::Ref<platform::Transform> baseSpot;
    platform::Ref<platform::ParticleSystem> shells;

    ShootingBehaviour() = default;
    ShootingBehaviour(const ShootingBehaviour&) = default;

    void Awake() override;
    // Fires once along the barrel.
    void Shoot();
    bool GetCanShoot() const { return _canShoot; }

private:
    bool _canShoot = true;
};

}  // namespace Hollin
