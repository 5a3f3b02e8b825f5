#pragma once
#include <vector>

#include "game/core/HLBehaviour.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"

namespace Hollin {

// Switches a character's bones between animated (kinematic, no gravity, colliders off: animation alone
// places them) and free physics. The bones are every rigid body and collider under the root's first
// child (the model).
class RagdollBehaviour : public HLBehaviour {
    PLATFORM_REFLECT(RagdollBehaviour, HLBehaviour)
public:
    float force_up = 55;
    float force = 100;
    platform::Ref<platform::Transform> hips;

    RagdollBehaviour() = default;
    RagdollBehaviour(const RagdollBehaviour&) = default;

    void Awake() override;

    // Lets the bones go. With `hasVelocity` the bones keep the motion they have (and `target` is
    // ignored); without it they start at rest and, given a target, the hips get a push away from it.
    // Answers the hips bone.
    platform::Transform* EnableRagdoll(platform::Transform* target, bool hasVelocity);
    // Freezes the bones where they are, without giving control back to the movement body.
    void StopRagdoll();
    // Back to animated, with the movement body and collider of the root in charge.
    void Reset();

    const std::vector<platform::Ref<platform::Rigidbody>>& GetRigidbodies() const { return _rigidbodies; }
    platform::Transform* GetHips() const { return hips.get(); }
    const std::vector<platform::Ref<platform::Collider>>& colliders() const { return _colliders; }
    bool active() const { return _active; }
    // Collects the bones again (done at creation).
    void Collect();

private:
    bool _active = false;
    std::vector<platform::Ref<platform::Rigidbody>> _rigidbodies;
    std::vector<platform::Ref<platform::Collider>> _colliders;
};

}  // namespace Hollin
