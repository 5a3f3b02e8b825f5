#pragma once
#include <vector>

#include "game/core/HLBehaviour.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Transform.h"

namespace platform {
class Animator;
class NavMeshAgent;
}  // namespace platform

namespace Hollin {

class Controller;
class RagdollBehaviour;

// Puts a character into the ragdoll state, watches the fallen body until its hips lie on ground, then
// stands it up: freezes the bones, plays the stand-up from the back or the front, moves and turns the
// root under the fallen body and blends every bone from the fallen pose into the animation. At the end
// the controller and the agent take over again. A figure that is no longer alive never gets up.
class RagdollHelper : public HLBehaviour {
    PLATFORM_REFLECT(RagdollHelper, HLBehaviour)
public:
    enum class RagdollState : int { animated = 0, ragdolled = 1, blendToAnim = 2 };

    struct BodyPart {
        PLATFORM_REFLECT_STRUCT(BodyPart)
        platform::Ref<platform::Transform> transform;
        platform::Vector3 storedPosition;
        platform::Quaternion storedRotation;
    };

    float ragdollToAnimBlendTime = 0.5f;
    float ragdollingEndTime = -100;
    platform::Ref<platform::Transform> leftToes;
    platform::Ref<platform::Transform> rightToes;
    platform::Ref<platform::Transform> head;
    platform::Ref<platform::Transform> hips;
    platform::Ref<platform::Transform> body;

    RagdollHelper() = default;
    RagdollHelper(const RagdollHelper&) = default;

    void Start() override;
    void LateUpdate() override;

    // Lets the bones go (see RagdollBehaviour::EnableRagdoll) and marks the figure ragdolled; answers
    // the hips bone.
    platform::Transform* Ragdolling(platform::Transform* target, bool conserveVelocity);
    // Whether the figure is not animated.
    bool ragdolled() const { return _state != RagdollState::animated; }
    // true: animated -> ragdolled. false while ragdolled: the get-up runs 0.5 s of game time later.
    void SetRagdolled(bool value);
    // Bones back to animated (the state is not touched).
    void Reset();
    // Collects the body parts again (after a size change).
    void Init();
    // The ground test under the hips, every quarter second of game time.
    void Revive();
    // Freezes the fallen pose and starts the stand-up animation.
    void GetUp();

    RagdollState state() const { return _state; }
    const std::vector<BodyPart>& bodyParts() const { return _bodyParts; }

private:
    RagdollState _state = RagdollState::animated;
    float _animToGetUpTransitionTime = 0.1f;
    platform::Vector3 _ragdolledHipPosition;
    platform::Vector3 _ragdolledHeadPosition;
    platform::Vector3 _ragdolledFeetPosition;
    std::vector<BodyPart> _bodyParts;
    float _ragdollTime = 0;
    platform::Ref<Controller> _controller;
    platform::Ref<platform::Animator> _animator;
    platform::Ref<RagdollBehaviour> _ragdollBehaviour;
    platform::Ref<platform::NavMeshAgent> _agent;
    bool _getUpScheduled = false;
    platform::Vector3 _hipsRestPosition;  // the hips' place in the model, taken on the first frame
};

}  // namespace Hollin

template <>
struct platform::EnumNames<Hollin::RagdollHelper::RagdollState> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"animated", "ragdolled", "blendToAnim"};
};
