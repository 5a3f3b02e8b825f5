#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Rigidbody.h"

namespace Hollin {

// A gun's bullet: a small rigid body launched by one impulse. It turns along its path while it flies;
// its first contact frees it to tumble, and a fast hit spawns "HitEffect" and takes the bullet away at
// once. Two seconds after the shot it shrinks away. A bullet is never destroyed: it ends inactive under
// Game's trash, which the next level discards.
class Bullet : public HLBehaviour {
    PLATFORM_REFLECT(Bullet, HLBehaviour)
public:
    // Turn rate factor toward the direction of flight.
    static inline float ROTATION_SPEED = 10;
    // Impulse per unit of direction given at the shot (the launch speed is FORCE / mass).
    static inline float FORCE = 80;

    Bullet() = default;
    Bullet(const Bullet&) = default;

    void Awake() override;
    void Update() override;
    void OnCollisionEnter(const platform::Collision& collision) override;

    // Launches the bullet along `direction` (unit length).
    void Shoot(const platform::Vector3& direction);
    // Shrinks the bullet away over 0.5 s (an explosive it set off).
    void Destroy();
    // Shrinks the bullet to nothing over `timing` seconds, then deactivates it under Game's trash.
    void Deactivate(float timing);

    platform::Rigidbody* body() const { return _rigidbody.get(); }

private:
    platform::Ref<platform::Rigidbody> _rigidbody;
};

}  // namespace Hollin
