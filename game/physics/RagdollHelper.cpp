#include "game/physics/RagdollHelper.h"

#include <algorithm>

#include "game/characters/Controller.h"
#include "game/level/Cam.h"
#include "game/core/Game.h"
#include "game/level/Map.h"
#include "game/physics/RagdollBehaviour.h"
#include "platform/animation/Animator.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Layers.h"
#include "platform/time/Time.h"

namespace Hollin {

using namespace platform;

void RagdollHelper::BodyPart::Reflect(TypeBuilder<BodyPart>& t) {
    t.Field("transform", &BodyPart::transform)
        .Field("storedPosition", &BodyPart::storedPosition)
        .Field("storedRotation", &BodyPart::storedRotation);
}
const TypeInfo& RagdollHelper::BodyPart::StaticType() {
    static const TypeInfo& info = BuildStructType<BodyPart>("RagdollHelper.BodyPart");
    return info;
}

PLATFORM_DEFINE_TYPE(RagdollHelper)
void RagdollHelper::Reflect(TypeBuilder<RagdollHelper>& t) {
    t.Field("_state", &RagdollHelper::_state)
        .Field("ragdollToAnimBlendTime", &RagdollHelper::ragdollToAnimBlendTime)
        .Field("ragdollingEndTime", &RagdollHelper::ragdollingEndTime)
        .Field("leftToes", &RagdollHelper::leftToes)
        .Field("rightToes", &RagdollHelper::rightToes)
        .Field("head", &RagdollHelper::head)
        .Field("hips", &RagdollHelper::hips)
        .Field("body", &RagdollHelper::body)
        .Field("_animToGetUpTransitionTime", &RagdollHelper::_animToGetUpTransitionTime)
        .Field("_ragdolledHipPosition", &RagdollHelper::_ragdolledHipPosition)
        .Field("_ragdolledHeadPosition", &RagdollHelper::_ragdolledHeadPosition)
        .Field("_ragdolledFeetPosition", &RagdollHelper::_ragdolledFeetPosition)
        .Field("_bodyParts", &RagdollHelper::_bodyParts)
        .Field("_ragdollTime", &RagdollHelper::_ragdollTime)
        .Field("_controller", &RagdollHelper::_controller)
        .Field("_animator", &RagdollHelper::_animator)
        .Field("_ragdollBehaviour", &RagdollHelper::_ragdollBehaviour)
        .Field("_agent", &RagdollHelper::_agent)
        .Method("GetUp", &RagdollHelper::GetUp);
}

namespace {
// Parents are listed before their children. The blend in LateUpdate depends on this order: turning
// a parent also moves its children, so a child written first would be displaced again. Transforms
// without a Rigidbody are passed through but not listed.
void CollectParts(Transform* t, std::vector<RagdollHelper::BodyPart>& out) {
    if (t->GetComponent<Rigidbody>()) out.push_back({Ref<Transform>(t), t->position(), t->rotation()});
    for (Transform* child : t->children()) CollectParts(child, out);
}

Vector3 Flat(Vector3 v) {
    v.y = 0;
    return v;
}
}  // namespace

void RagdollHelper::Start() {
    Init();
    // Has to be read while the model is still in its animated pose; each get-up and each blend
    // frame puts the hips back here.
    if (hips) _hipsRestPosition = hips->localPosition();
    _animator = GetComponentInChildren<Animator>(true);
    if (!_ragdollBehaviour) _ragdollBehaviour = GetComponent<RagdollBehaviour>();
    _agent = GetComponent<NavMeshAgent>();
    _controller = GetComponent<Controller>();
}

void RagdollHelper::Init() {
    // Cleared first so that a repeated call does not list a bone twice. The poses stored here are
    // placeholders until GetUp overwrites them.
    _bodyParts.clear();
    if (body) CollectParts(body.get(), _bodyParts);
}

Transform* RagdollHelper::Ragdolling(Transform* target, bool conserveVelocity) {
    if (!_ragdollBehaviour) _ragdollBehaviour = GetComponent<RagdollBehaviour>();
    // The bodies start where the bones are: bones an animator out of view left behind are posed first.
    if (Animator* animator = _animator ? _animator.get() : GetComponentInChildren<Animator>(true)) animator->CatchUpPose();
    Transform* h = _ragdollBehaviour ? _ragdollBehaviour->EnableRagdoll(target, conserveVelocity) : hips.get();
    SetRagdolled(true);
    return h;
}

void RagdollHelper::SetRagdolled(bool value) {
    if (value) {
        if (_state == RagdollState::animated) {
            _state = RagdollState::ragdolled;
            // The ground test starts counting from the fall, so it cannot fire at once on time
            // left over from an earlier one.
            _ragdollTime = 0;
        }
        return;
    }
    // Revive keeps calling this during the blend too; the state check makes those calls do
    // nothing.
    if (_state != RagdollState::ragdolled || _getUpScheduled) return;
    // One get-up at a time: further ground hits while it is pending change nothing.
    _getUpScheduled = true;
    InvokeCallback(0.5f, [this] {
        // Cleared before GetUp, which may return early, so a later fall can schedule again.
        _getUpScheduled = false;
        GetUp();
    });
}

void RagdollHelper::Reset() {
    if (!_ragdollBehaviour) _ragdollBehaviour = GetComponent<RagdollBehaviour>();
    if (_ragdollBehaviour) _ragdollBehaviour->Reset();
}

void RagdollHelper::Revive() {
    _ragdollTime += Time::deltaTime;
    // The time adds up over frames: with steps of 0.1 s the sums are 0.1, 0.2 and 0.3, so the ray
    // is cast on the third frame.
    if (_ragdollTime <= 0.25f) return;
    _ragdollTime = 0;
    if (!hips) return;
    // The ray starts at the hips, so the reach follows body size: hips 2 units above ground count
    // as landed for a giant but not for others.
    float reach = _controller && _controller->GetGiant() ? 3.0f : 0.75f;
    int mask = LayerMask::GetMask({"Ground", "Default"});
    if (Physics::Raycast(hips->position(), Vector3::down(), reach, mask, QueryTriggerInteraction::Ignore))
        SetRagdolled(false);
}

void RagdollHelper::GetUp() {
    if (_controller && !_controller->isAlive) return;  // died while lying: stays down
    if (CAM) CAM->Pause();
    // The bones must be frozen before the transforms below are written, or physics would go on
    // moving them.
    if (_ragdollBehaviour) _ragdollBehaviour->StopRagdoll();
    ragdollingEndTime = Time::time;
    if (hips) {
        // Kept before the hips are moved, since the root is placed by the spot where they fell.
        Vector3 hipsPosition = hips->position();
        // The clips animate rotations only, so the hips go back to their rest place in the model (the
        // stand-up lowers the whole model to the ground at its start) and the root goes under them.
        hips->SetLocalPosition(_hipsRestPosition);
        transform()->SetPosition(hipsPosition);
        // Hips whose forward axis points upwards belong to a body lying on its back. Moving the
        // hips and root above changed positions only, so this still reads the fallen orientation.
        bool onBack = hips->forward().y > 0;
        if (_animator) {
            // Enabled first: an animator that is enabled again restarts from its default state.
            _animator->SetEnabled(true);
            _animator->Play(onBack ? "ZombieStandUpBack" : "ZombieStandUpFront");
        }
    }
    _state = RagdollState::blendToAnim;
    for (BodyPart& part : _bodyParts) {
        if (!part.transform) continue;
        // World-space values, taken after the root was moved, so they stay valid as blend targets
        // while the root shifts and turns later.
        part.storedRotation = part.transform->rotation();
        part.storedPosition = part.transform->position();
    }
    if (leftToes && rightToes) _ragdolledFeetPosition = (leftToes->position() + rightToes->position()) * 0.5f;
    if (head) _ragdolledHeadPosition = head->position();
    if (hips) _ragdolledHipPosition = hips->position();
    if (CAM) CAM->Launch();
}

void RagdollHelper::LateUpdate() {
    if ((_controller && !_controller->isAlive) || _state == RagdollState::animated) return;
    // A body that has fallen out of the level never finds ground again.
    if (_controller && hips && GAME && GAME->map() && GAME->map()->IsOutOfMap(hips->position())) {
        _controller->FallOutOfMap();
        return;
    }
    Revive();
    if (_state != RagdollState::blendToAnim) return;
    float now = Time::time;
    Transform* root = transform();
    // The clips turn the bones and lower or raise the model; the hips keep their rest place in it.
    // That is the animated pose the fallen one blends into: the blend's write of the previous frame
    // must not be taken for it, or the hips stay where the blend left them, high above the feet.
    if (hips) hips->SetLocalPosition(_hipsRestPosition);
    // With a get-up at 10 s and a transition of 0.1 s, the root is aligned until 10.1 s. Only x
    // and z are shifted, which leaves the height to the clip.
    if (now <= ragdollingEndTime + _animToGetUpTransitionTime && hips) {
        Vector3 shift = _ragdolledHipPosition - hips->position();
        root->SetPosition(root->position() + Vector3(shift.x, 0, shift.z));
        if (head && leftToes && rightToes) {
            // Both vectors run from the feet to the head, flattened so the turn is about the
            // vertical. Nearly zero lengths are skipped because they give no direction to
            // normalise.
            Vector3 fallen = Flat(_ragdolledHeadPosition - _ragdolledFeetPosition);
            Vector3 animated = Flat(head->position() - (leftToes->position() + rightToes->position()) * 0.5f);
            if (fallen.SqrMagnitude() > 1e-8f && animated.SqrMagnitude() > 1e-8f)
                root->SetRotation(root->rotation() * Quaternion::FromToRotation(animated.Normalized(), fallen.Normalized()));
        }
    }
    // Weight of the fallen pose. With a get-up at 10 s and the defaults 0.1 and 0.5, it is 1 until
    // 10.1 s, 0.5 at 10.35 s and 0 from 10.6 s.
    float blend = std::clamp(1 - (now - ragdollingEndTime - _animToGetUpTransitionTime) / ragdollToAnimBlendTime, 0.0f, 1.0f);
    for (BodyPart& part : _bodyParts) {
        Transform* bone = part.transform.get();
        if (!bone || bone == root) continue;
        // Only the hips blend their position; the other bones follow from their parents and their
        // own rotation.
        if (bone == hips.get()) bone->SetPosition(bone->position() + (part.storedPosition - bone->position()) * blend);
        bone->SetRotation(Quaternion::Slerp(bone->rotation(), part.storedRotation, blend));
    }
    if (blend <= 0) {
        // From the next frame on LateUpdate returns at its first check, so this handover runs once
        // per get-up.
        _state = RagdollState::animated;
        if (_controller) _controller->SetEnabled(true);
        if (_ragdollBehaviour) _ragdollBehaviour->Reset();
        if (_agent) _agent->SetEnabled(true);
    }
}

}  // namespace Hollin
