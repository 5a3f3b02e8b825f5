#pragma once
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class Collider;
class PhysicsScene;
namespace physics { class PhysicsWorld; }

using ForceMode = physics::ForceMode;

enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

template <>
struct EnumNames<RigidbodyInterpolation> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"None", "Interpolate", "Extrapolate"};
};

// Bits of Rigidbody::constraints.
struct RigidbodyConstraints {
    static constexpr int None = 0;
    static constexpr int FreezePositionX = physics::kFreezePositionX;
    static constexpr int FreezePositionY = physics::kFreezePositionY;
    static constexpr int FreezePositionZ = physics::kFreezePositionZ;
    static constexpr int FreezeRotationX = physics::kFreezeRotationX;
    static constexpr int FreezeRotationY = physics::kFreezeRotationY;
    static constexpr int FreezeRotationZ = physics::kFreezeRotationZ;
    static constexpr int FreezePosition = physics::kFreezePosition;
    static constexpr int FreezeRotation = physics::kFreezeRotation;
    static constexpr int FreezeAll = physics::kFreezeAll;
};

// Puts its object under the physics simulation. A dynamic body's transform is written from the
// simulation after every step; a kinematic body follows its transform and pushes dynamic bodies.
// Colliders on this object and on children without a Rigidbody of their own make up its shape.
class Rigidbody : public Behaviour {
    PLATFORM_REFLECT(Rigidbody, Behaviour)
public:
    Rigidbody() = default;
    // A copy keeps the settings and velocities, not the registration with the physics scene.
    Rigidbody(const Rigidbody& o);
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float value);
    float drag() const { return drag_; }
    void SetDrag(float value);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float value);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool value);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool value);
    int constraints() const { return constraints_; }
    void SetConstraints(int value);
    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation value);

    Vector3 velocity() const;
    void SetVelocity(const Vector3& value);
    Vector3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(const Vector3& value);

    // The body's pose (the transform's, until the first step).
    Vector3 position() const;
    Quaternion rotation() const;
    // Teleports the body and its transform.
    void SetPosition(const Vector3& value);
    void SetRotation(const Quaternion& value);
    // Moves the body there during the next step (kinematic bodies sweep there, pushing others).
    void MovePosition(const Vector3& value);
    void MoveRotation(const Quaternion& value);
    Vector3 worldCenterOfMass() const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    physics::BodyId bodyId() const { return body_; }

    void OnEnable() override;
    void OnDisable() override;
    // Refuses settings the physics world would not simulate (a mass of 0, a negative drag...).
    void CheckAsset(AssetCheck& check) const override;

private:
    friend class PhysicsScene;
    physics::PhysicsWorld* World() const;  // null while not simulated

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    int constraints_ = RigidbodyConstraints::None;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    Vector3 velocity_;         // as last simulated (or as set before the body existed)
    Vector3 angularVelocity_;

    PhysicsScene* scene_ = nullptr;  // set while registered
    physics::BodyId body_;
    Transform* tf_ = nullptr;  // this component's transform, cached while simulated
    uint64_t stamp_ = ~0ull;
    // Sync pass bookkeeping: a child body reuses its parent body's stamp and pose from the same pass.
    int parentIndex_ = -1;  // guess of the parent transform's body in the scene's list
    const Transform* parentChecked_ = nullptr;  // parent transform that parentIndex_ was looked up for
    uint32_t pass_ = 0;
    Vector3 passPosition_, passScale_;
    Quaternion passRotation_;
    bool passPose_ = false;  // the pass fields hold this pass's world pose
    // Layer and world scale the colliders on this body's own object were last built with.
    int ownLayer_ = -1;
    Vector3 ownScale_;
    bool awake_ = true;  // awake after the last step: its pose still needs writing back
    bool parked_ = false;  // left out of the sync: the world's record of its pose may be old
    int index_ = -1;
    std::vector<Collider*> colliders_;  // colliders attached to this body
};

}  // namespace platform
