/*
 * Switches a character's model between a simulated ragdoll and a kinematic body with its part
 * colliders off. Awake collects the bodies and colliders under the first child, and the other
 * methods work on those two lists. EnableRagdoll starts the simulation, StopRagdoll freezes the
 * parts, and Reset also brings back the root's own body and collider.
 */
#include "game/physics/RagdollBehaviour.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(RagdollBehaviour)
void RagdollBehaviour::Reflect(TypeBuilder<RagdollBehaviour>& t) {
    t.Field("force_up", &RagdollBehaviour::force_up)
        .Field("force", &RagdollBehaviour::force)
        .Field("hips", &RagdollBehaviour::hips)
        .Field("_active", &RagdollBehaviour::_active)
        .Field("_rigidbodies", &RagdollBehaviour::_rigidbodies)
        .Field("_colliders", &RagdollBehaviour::_colliders);
}

void RagdollBehaviour::Awake() {
    HLBehaviour::Awake();
    Collect();
}

// Both lists are emptied first, so collecting again adds no duplicates. Only the first child is
// searched, which keeps the root's own body and collider out of them; with no child they stay
// empty.
void RagdollBehaviour::Collect() {
    _rigidbodies.clear();
    _colliders.clear();
    Transform* root = transform();
    if (root->childCount() == 0) return;
    GameObject* model = root->GetChild(0)->gameObject();
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    model->GetComponentsInChildren<Rigidbody>(bodies, true);
    model->GetComponentsInChildren<Collider>(colliders, true);
    for (Rigidbody* b : bodies) _rigidbodies.emplace_back(b);
    for (Collider* c : colliders) _colliders.emplace_back(c);
}

// With hasVelocity the parts keep the motion they have and are interpolated; without it they start
// from rest. Returns the hips, which may be null.
Transform* RagdollBehaviour::EnableRagdoll(Transform* target, bool hasVelocity) {
    _active = true;
    for (const auto& body : _rigidbodies) {
        if (!body) continue;
        body->SetIsKinematic(false);
        body->SetUseGravity(true);
        if (hasVelocity) {
            body->SetInterpolation(RigidbodyInterpolation::Interpolate);
        } else {
            body->SetVelocity(Vector3::zero());
            body->SetAngularVelocity(Vector3::zero());
            body->SetInterpolation(RigidbodyInterpolation::None);
        }
    }
    for (const auto& c : _colliders)
        if (c) c->SetEnabled(true);
    // At rest and hit by something: one push of the hips away from it.
    if (!hasVelocity && target && hips) {
        if (auto* hipsBody = hips->GetComponent<Rigidbody>()) {
            Vector3 away = transform()->position() - target->position();
            // Closer than about 0.0001 units there is no usable direction, so the push is only
            // upward. A target 3 units away along x gives a unit vector along x, so distance does
            // not change the strength.
            Vector3 dir = away.SqrMagnitude() > 1e-8f ? away.Normalized() : Vector3::zero();
            hipsBody->AddForce(Vector3::up() * force_up + dir * force, ForceMode::Impulse);
        }
    }
    return hips.get();
}

// Leaves _active set; only Reset clears it.
void RagdollBehaviour::StopRagdoll() {
    for (const auto& body : _rigidbodies) {
        if (!body) continue;
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
        body->SetVelocity(Vector3::zero());
        body->SetAngularVelocity(Vector3::zero());
        body->SetInterpolation(RigidbodyInterpolation::None);
    }
    for (const auto& c : _colliders)
        if (c) c->SetEnabled(false);
}

void RagdollBehaviour::Reset() {
    for (const auto& body : _rigidbodies) {
        if (!body) continue;
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
    }
    for (const auto& c : _colliders)
        if (c) c->SetEnabled(false);
    // The root's body is not in the lists, so it is made dynamic again here.
    if (auto* body = GetComponent<Rigidbody>()) {
        body->SetIsKinematic(false);
        body->SetUseGravity(true);
    }
    if (auto* col = GetComponent<Collider>()) col->SetEnabled(true);
    // Only the model's local rotation is restored; its local position is left alone.
    if (transform()->childCount() > 0) transform()->GetChild(0)->SetLocalRotation(Quaternion::identity());
    _active = false;
}

}  // namespace Hollin
