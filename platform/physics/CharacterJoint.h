#pragma once
#include "platform/core/Vector3.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class PhysicsScene;

// One angular limit of a joint, in degrees.
struct SoftJointLimit {
    PLATFORM_REFLECT_STRUCT(SoftJointLimit)
public:
    float limit = 0;
    float bounciness = 0;
    float contactDistance = 0;
};

// A ball-and-socket joint with twist and swing limits, as ragdoll limbs use, between the Rigidbody on
// this object and `connectedBody` (the world when none). `anchor` is in this body's local space,
// `connectedAnchor` in the connected body's (world space without one). With
// autoConfigureConnectedAnchor the connected anchor is derived from where the bodies are when the joint
// is made or its anchor changes.
class CharacterJoint : public Behaviour {
    PLATFORM_REFLECT(CharacterJoint, Behaviour)
public:
    CharacterJoint() = default;
    CharacterJoint(const CharacterJoint& o);
    ~CharacterJoint() override;

    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    void SetConnectedBody(Rigidbody* body);
    const Vector3& anchor() const { return anchor_; }
    void SetAnchor(const Vector3& value);
    const Vector3& connectedAnchor() const { return connectedAnchor_; }
    void SetConnectedAnchor(const Vector3& value);  // also turns autoConfigureConnectedAnchor off
    bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
    void SetAutoConfigureConnectedAnchor(bool value) { autoConfigureConnectedAnchor_ = value; }
    const Vector3& axis() const { return axis_; }
    const Vector3& swingAxis() const { return swingAxis_; }
    void SetAxes(const Vector3& axis, const Vector3& swingAxis);
    SoftJointLimit lowTwistLimit() const { return lowTwistLimit_; }
    SoftJointLimit highTwistLimit() const { return highTwistLimit_; }
    SoftJointLimit swing1Limit() const { return swing1Limit_; }
    SoftJointLimit swing2Limit() const { return swing2Limit_; }
    void SetLimits(float lowTwist, float highTwist, float swing1, float swing2);
    bool enableCollision() const { return enableCollision_; }

    // Valid while the joint acts in the simulation.
    physics::JointId jointId() const { return joint_; }

    void OnEnable() override;
    // Refuses anchors beyond the +-10000 units positions in files may take (the solver turns them into
    // infinities that end in NaN bodies).
    void CheckAsset(AssetCheck& check) const override;
    void OnDisable() override;

private:
    friend class PhysicsScene;
    void Rebuild();  // settings that need a fresh joint changed

    Ref<Rigidbody> connectedBody_;
    Vector3 anchor_;
    Vector3 connectedAnchor_;
    bool autoConfigureConnectedAnchor_ = true;
    Vector3 axis_ = Vector3::right();
    Vector3 swingAxis_ = Vector3::up();
    SoftJointLimit lowTwistLimit_{-20, 0, 0};
    SoftJointLimit highTwistLimit_{70, 0, 0};
    SoftJointLimit swing1Limit_{40, 0, 0};
    SoftJointLimit swing2Limit_{40, 0, 0};
    bool enableCollision_ = false;

    PhysicsScene* scene_ = nullptr;
    physics::JointId joint_;
    bool wasConnected_ = false;  // the joint was made with a connected body
    int index_ = -1;
};

}  // namespace platform
