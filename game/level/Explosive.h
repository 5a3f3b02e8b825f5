#pragma once
#include <vector>

#include "game/core/Game.h"
#include "game/level/AEvent.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

// An exploding prop. Set off by a cop's touch, a hard knock (with `onContact`), a bullet, a flame, a
// timer from the start of play, or a chain; then it may smoke and fly like a rocket, and it explodes:
// the "Explosion" effect, the intact model hidden, the broken parts shown and shrinking away, and on
// the next frame the blast.
class Explosive : public AEvent {
    PLATFORM_REFLECT(Explosive, AEvent)
public:
    static inline const float PUSH_FORCE = 65;
    static inline const float CONTACT_FORCE = 5;
    // The most colliders one blast handles.
    static constexpr int MAX_COLLIDERS = 50;

    bool onContact = false;
    bool pushForce = false;
    float delayed = -1;
    float explosionForce = 5;
    float radius = 3;
    int layerMask = ~0;
    platform::Ref<platform::Transform> forceDirection;
    platform::Ref<platform::Transform> center;
    platform::Ref<platform::Transform> parts;
    platform::Ref<platform::GameObject> mesh;
    platform::Ref<platform::ParticleSystem> particles;

    void Awake() override;
    void CheckAsset(platform::AssetCheck& check) const override;
    void OnDestroy() override;
    void Update() override;
    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnTriggerEnter(platform::Collider* other) override;

    void Enable() override { isActive = true; }
    // Sets it off: smoke, the push, and the explosion now or 2 s later.
    void Activate();
    void Explode();
    void Launch(Game::States states);

    bool exploded() const { return _exploded; }
    bool pushing() const { return _isActive; }
    float force() const { return _force; }
    const platform::Vector3& direction() const { return _direction; }

private:
    void Blast();
    static void ShrinkAway(platform::GameObject* bullet);
    platform::Vector3 Centre() const;

    bool _isActive = false;
    float _force = 0;
    // An explosive explodes once, however many of its triggers fire.
    bool _exploded = false;
    std::vector<platform::Ref<platform::Collider>> _collidersArray;
    platform::Vector3 _direction;
    platform::Ref<platform::Rigidbody> _rigidbody;
    platform::Ref<platform::ParticleSystem> _particleEmission;
};

}  // namespace Hollin
