/*
 * Takes a prop from its trigger to its blast. Bullets, knocks, flames and the timer started by
 * Launch lead to Activate, which starts the smoke and thrust and then calls Explode at once or 2 s
 * later; a cop's touch calls Explode directly. Explode hides the prop and defers Blast, which
 * shares its search and forces with ExplosionEvent. Awake caches the body, particles and thrust
 * direction the later steps use and subscribes to the game's state, which OnDestroy undoes.
 */
#include "game/level/Explosive.h"

#include "game/level/ExplosionEvent.h"
#include "game/level/Unit.h"
#include "game/core/ResourcesManager.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Collision.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Scene.h"
#include "platform/tween/Tween.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(Explosive)
void Explosive::CheckAsset(AssetCheck& check) const { ExplosionEvent::CheckRadius(check, radius); }

void Explosive::Reflect(TypeBuilder<Explosive>& t) {
    t.Static("PUSH_FORCE", &Explosive::PUSH_FORCE)
        .Static("CONTACT_FORCE", &Explosive::CONTACT_FORCE)
        .Field("onContact", &Explosive::onContact)
        .Field("pushForce", &Explosive::pushForce)
        .Field("delayed", &Explosive::delayed)
        .Field("explosionForce", &Explosive::explosionForce)
        .Field("radius", &Explosive::radius)
        .Field("layerMask", &Explosive::layerMask)
        .Field("forceDirection", &Explosive::forceDirection)
        .Field("center", &Explosive::center)
        .Field("parts", &Explosive::parts)
        .Field("mesh", &Explosive::mesh)
        .Field("particles", &Explosive::particles)
        .Field("_isActive", &Explosive::_isActive)
        .Field("_force", &Explosive::_force)
        .Field("_exploded", &Explosive::_exploded)
        .Field("_collidersArray", &Explosive::_collidersArray)
        .Field("_direction", &Explosive::_direction)
        .Field("_rigidbody", &Explosive::_rigidbody)
        .Field("_particleEmission", &Explosive::_particleEmission)
        .Method("Activate", &Explosive::Activate)
        .Method("Explode", &Explosive::Explode);
}

// Read on each call rather than cached, since the thrust may have moved the prop by the time it
// explodes.
Vector3 Explosive::Centre() const { return center ? center->position() : transform()->position(); }

void Explosive::Awake() {
    AEvent::Awake();
    _collidersArray.assign(MAX_COLLIDERS, nullptr);
    _rigidbody = GetComponent<Rigidbody>();
    _particleEmission = particles;
    // Points from the marker toward the prop, so the marker sits on the side the thrust comes
    // from: a marker at (0, 0, −2) and a prop at the origin give (0, 0, 1). It is taken once in
    // world space, so turning the prop later does not turn the thrust.
    if (forceDirection) _direction = (transform()->position() - forceDirection->position()).Normalized();
    // A timed charge smokes from the start.
    if (delayed != -1 && _particleEmission) {
        _particleEmission->emissionRate = 10;
        _particleEmission->Play();
    }
    if (GAME) GAME->onStateChanged.Subscribe(*this, [this](Game::States s) { Launch(s); });
}

void Explosive::OnDestroy() {
    AEvent::OnDestroy();
    if (GAME) GAME->onStateChanged.Unsubscribe(*this);
}

void Explosive::Launch(Game::States states) {
    // The string matches the name Reflect registers for the method; keep the two in step.
    if (states == Game::States::Playing && delayed != -1) Invoke("Activate", delayed);
}

void Explosive::OnCollisionEnter(const Collision& collision) {
    // `isActive` is the switch that Enable sets, and contacts are ignored while it is off.
    // `_isActive` is a separate flag meaning that the thrust is on.
    if (!isActive || !collision.gameObject) return;
    GameObject* other = collision.gameObject;
    if (auto* unit = other->GetComponent<Unit>(); unit && unit->isCop) Explode();
    // The first lookup's result, null included, is kept for later contacts. The tag test still
    // recognises a bullet when no such component is found.
    static const TypeInfo* bulletType = TypeRegistry::Find("Bullet");
    Component* bullet = bulletType ? other->GetComponent(*bulletType) : nullptr;
    const bool isBullet = bullet || other->CompareTag("Bullet");
    if (!isBullet) {
        // A relative speed of exactly 5 is not enough; it has to be above CONTACT_FORCE.
        if (!onContact || collision.relativeVelocity.Magnitude() <= CONTACT_FORCE) return;
    } else {
        auto* b = dynamic_cast<Behaviour*>(bullet);
        if (!b || !b->CallMethod("Destroy")) ShrinkAway(other);
    }
    Activate();
}

void Explosive::ShrinkAway(GameObject* bullet) {
    // A bullet without its own removal: shrunk away over 0.5 s, then put aside in the level's trash.
    Ref<GameObject> go(bullet);
    Tween::Scale(*bullet->transform(), Vector3::zero(), 0.5f).OnComplete([go] {
        if (!go) return;
        go->SetActive(false);
        if (GAME && GAME->trash) go->transform()->SetParent(GAME->trash.get(), true);
    });
}

void Explosive::OnTriggerEnter(Collider* other) {
    if (other && other->gameObject()->CompareTag("Flame") && !_isActive) Activate();
}

void Explosive::Activate() {
    if (ParticleSystem* p = _particleEmission.get()) {
        p->emissionRate = 0;
        p->Play();
        // The smoke climbs from 0 to 100 over 2 s, the same span as the wait before a delayed
        // explosion.
        Tween::To(*p, [p] { return p->emissionRate; }, [p](float v) { p->emissionRate = v; }, 100, 2).SetEase(Ease::Linear);
    }
    if (pushForce) {
        _isActive = true;
        // Update reads `_force` while it rises, so the push builds up: about 32.5 after 1 s and 65
        // after 2 s.
        Tween::To(*this, [this] { return _force; }, [this](float v) { _force = v; }, PUSH_FORCE, 2).SetEase(Ease::Linear);
    }
    // A timed charge has already waited in Launch, so it gets no second delay here.
    if (onContact || delayed != -1) Explode();
    else InvokeCallback(2, [this] { Explode(); });
}

void Explosive::Update() {
    if (_isActive && _rigidbody) _rigidbody->AddForce(_direction * _force, ForceMode::Force);
}

void Explosive::Explode() {
    if (_exploded) return;
    _exploded = true;
    if (RESOURCESMANAGER && GAME) {
        if (GameObject* effect = RESOURCESMANAGER->GetPrefab("Explosion"))
            Instantiate(*effect, GAME->trash.get(), Centre(), Quaternion::identity());
    }
    if (auto* c = GetComponent<Collider>()) c->SetEnabled(false);
    if (_rigidbody) {
        _rigidbody->SetIsKinematic(true);
        _rigidbody->SetUseGravity(false);
    }
    if (mesh) mesh->SetActive(false);
    if (parts) {
        parts->gameObject()->SetActive(true);
        // The pieces lie for 3 s, shrink away over 1 s and are gone.
        const std::vector<Transform*> pieces = parts->children();
        for (Transform* piece : pieces) {
            // A reference, not a plain pointer: the piece may be destroyed by something else in
            // the 4 s before the callback runs.
            Ref<GameObject> go(piece->gameObject());
            Tween::Scale(*piece, Vector3::zero(), 1).SetDelay(3).OnComplete([go] {
                if (go) go->scene()->Destroy(go.get());
            });
        }
    }
    // The zero delay lets this call, which may come from inside a contact, finish with the
    // collider off and the parts shown before the blast looks for colliders.
    InvokeCallback(0, [this] { Blast(); });
}

void Explosive::Blast() {
    ExplosionEvent::Blast(Centre(), radius, explosionForce, layerMask, _collidersArray);
}

}  // namespace Hollin
