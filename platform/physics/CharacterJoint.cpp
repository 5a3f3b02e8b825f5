/*
 * Keeps the settings of a joint and hands them to the physics scene, which makes the joint once
 * the Rigidbody on this object and the connected one, if set, are simulated. Anchors and limits
 * are changed in place on a live joint, while a new connected body or new axes drop the joint and
 * make another. While scene_ is null the setters only store their values, which the next
 * registration picks up.
 */
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/PhysicsScene.h"

namespace platform {

PLATFORM_DEFINE_TYPE(SoftJointLimit)
void SoftJointLimit::Reflect(TypeBuilder<SoftJointLimit>& t) {
    t.Field("limit", &SoftJointLimit::limit)
        .Field("bounciness", &SoftJointLimit::bounciness)
        .Field("contactDistance", &SoftJointLimit::contactDistance);
}

PLATFORM_DEFINE_TYPE(CharacterJoint)
void CharacterJoint::CheckAsset(AssetCheck& check) const {
    if (!WithinWorld(anchor_)) check.Error(".anchor", "beyond +-10000 along an axis");
    if (!WithinWorld(connectedAnchor_)) check.Error(".connectedAnchor", "beyond +-10000 along an axis");
    // The squared length is compared, so an axis shorter than about 1e-6 counts as zero.
    if (axis_.SqrMagnitude() < 1e-12f) check.Error(".axis", "not simulated: axis must not be zero");
    // The world reports a refusal by throwing; catching it here adds it to the errors already
    // collected instead of ending the check.
    try {
        physics::PhysicsWorld::CheckJointLimits(lowTwistLimit_.limit, highTwistLimit_.limit, swing1Limit_.limit, swing2Limit_.limit);
    } catch (const std::invalid_argument& e) {
        check.Error("", NotSimulated(e));
    }
}

void CharacterJoint::Reflect(TypeBuilder<CharacterJoint>& t) {
    t.Field("connectedBody", &CharacterJoint::connectedBody_)
        .Field("anchor", &CharacterJoint::anchor_)
        .Field("connectedAnchor", &CharacterJoint::connectedAnchor_)
        .Field("autoConfigureConnectedAnchor", &CharacterJoint::autoConfigureConnectedAnchor_)
        .Field("axis", &CharacterJoint::axis_)
        .Field("swingAxis", &CharacterJoint::swingAxis_)
        .Field("lowTwistLimit", &CharacterJoint::lowTwistLimit_)
        .Field("highTwistLimit", &CharacterJoint::highTwistLimit_)
        .Field("swing1Limit", &CharacterJoint::swing1Limit_)
        .Field("swing2Limit", &CharacterJoint::swing2Limit_)
        .Field("enableCollision", &CharacterJoint::enableCollision_);
}

// scene_, joint_, wasConnected_ and index_ keep their defaults: a copy starts unregistered and
// gets a joint of its own when it is enabled.
CharacterJoint::CharacterJoint(const CharacterJoint& o)
    : Behaviour(o),
      connectedBody_(o.connectedBody_),
      anchor_(o.anchor_),
      connectedAnchor_(o.connectedAnchor_),
      autoConfigureConnectedAnchor_(o.autoConfigureConnectedAnchor_),
      axis_(o.axis_),
      swingAxis_(o.swingAxis_),
      lowTwistLimit_(o.lowTwistLimit_),
      highTwistLimit_(o.highTwistLimit_),
      swing1Limit_(o.swing1Limit_),
      swing2Limit_(o.swing2Limit_),
      enableCollision_(o.enableCollision_) {}

CharacterJoint::~CharacterJoint() {
    // The scene lists its joints by raw pointer, so one that is still registered must leave before
    // its memory goes.
    if (scene_) scene_->Unregister(this);
}

void CharacterJoint::OnEnable() { PhysicsScene::Instance().Register(this); }

void CharacterJoint::OnDisable() {
    if (scene_) scene_->Unregister(this);
}

void CharacterJoint::Rebuild() {
    if (scene_) scene_->Refresh(this);
}

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
    if (connectedBody_.get() == body && connectedBody_.IsAlive() == (body != nullptr)) return;
    connectedBody_ = body;
    Rebuild();
}

void CharacterJoint::SetAnchor(const Vector3& value) {
    anchor_ = value;
    if (scene_ && scene_->world().IsValid(joint_)) {
        physics::PhysicsWorld& w = scene_->world();
        w.SetJointAnchor(joint_, value);
        connectedAnchor_ = w.GetJoint(joint_).connectedAnchor;  // re-derived when auto-configured
    }
}

void CharacterJoint::SetConnectedAnchor(const Vector3& value) {
    connectedAnchor_ = value;
    // With the flag left on, the next rebuild would ask the world to derive the anchor again and
    // overwrite this value.
    autoConfigureConnectedAnchor_ = false;
    if (scene_ && scene_->world().IsValid(joint_)) scene_->world().SetJointConnectedAnchor(joint_, value);
}

void CharacterJoint::SetAxes(const Vector3& axis, const Vector3& swingAxis) {
    axis_ = axis;
    swingAxis_ = swingAxis;
    Rebuild();
}

void CharacterJoint::SetLimits(float lowTwist, float highTwist, float swing1, float swing2) {
    // The live joint is changed before the fields, so an exception from the world would leave the
    // stored limits as they were.
    if (scene_ && scene_->world().IsValid(joint_)) scene_->world().SetJointLimits(joint_, lowTwist, highTwist, swing1, swing2);
    lowTwistLimit_.limit = lowTwist;
    highTwistLimit_.limit = highTwist;
    swing1Limit_.limit = swing1;
    swing2Limit_.limit = swing2;
}

}  // namespace platform
