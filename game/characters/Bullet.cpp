#include "game/characters/Bullet.h"

#include "game/core/Game.h"
#include "game/core/ResourcesManager.h"
#include "platform/core/Log.h"
#include "platform/core/Quaternion.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Collision.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(Bullet)
void Bullet::Reflect(TypeBuilder<Bullet>& t) {
    t.Static("ROTATION_SPEED", &Bullet::ROTATION_SPEED)
        .Static("FORCE", &Bullet::FORCE)
        .Field("_rigidbody", &Bullet::_rigidbody)
        .Method("Destroy", &Bullet::Destroy);
}

void Bullet::Awake() {
    HLBehaviour::Awake();
    _rigidbody = GetComponent<Rigidbody>();
    if (!_rigidbody) Log::Error("Bullet on '" + transform()->GetPath() + "': no Rigidbody on the object; it cannot fly");
}

void Bullet::Shoot(const Vector3& direction) {
    if (_rigidbody) _rigidbody->AddForce(direction * FORCE, ForceMode::Impulse);
    transform()->SetRotation(Quaternion::LookRotation(direction));
    InvokeCallback(2, [this] { Deactivate(0.5f); });
}

void Bullet::Update() {
    if (!_rigidbody) return;
    const Vector3 v = _rigidbody->velocity();
    if (v.Magnitude() <= 1) return;
    transform()->SetRotation(
        Quaternion::Slerp(transform()->rotation(), Quaternion::LookRotation(v), Time::deltaTime * ROTATION_SPEED));
}

void Bullet::OnCollisionEnter(const Collision& collision) {
    if (!_rigidbody) return;
    _rigidbody->SetConstraints(RigidbodyConstraints::None);
    // The speed it struck with. By the time contacts are reported the step's collision response has
    // already stopped a bullet that hit head-on, so its velocity now would hide the impact; the contact
    // keeps the velocities the two bodies came into the step with (the other's minus this one's).
    const Vector3 other = collision.rigidbody ? collision.rigidbody->velocity() : Vector3::zero();
    if ((other - collision.relativeVelocity).Magnitude() <= 2) return;
    if (GameObject* effect = RESOURCESMANAGER ? RESOURCESMANAGER->GetPrefab("HitEffect") : nullptr)
        Instantiate(*effect, GAME && GAME->trash ? GAME->trash.get() : nullptr, transform()->position(),
                    Quaternion::identity());
    gameObject()->SetActive(false);
}

void Bullet::Destroy() { Deactivate(0.5f); }

void Bullet::Deactivate(float timing) {
    Tween::Scale(*transform(), Vector3::zero(), timing).OnComplete([this] {
        gameObject()->SetActive(false);
        if (GAME && GAME->trash) transform()->SetParent(GAME->trash.get(), true);
    });
}

}  // namespace Hollin
