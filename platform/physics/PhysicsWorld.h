#pragma once
// The physics server: bodies, shapes and joints addressed by handles, stepped with a fixed dt.
// Bullet does the simulation behind it; no Bullet type shows here.
//
// Bad input (an invalid handle, a layer out of range, a negative size, a mesh on a moving body...)
// throws std::invalid_argument naming the call and the problem.
#include <memory>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace platform::physics {

namespace detail { struct WorldImpl; }

class PhysicsWorld {
public:
    explicit PhysicsWorld(const WorldSettings& settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- world
    void SetGravity(const Vector3& g);
    Vector3 Gravity() const;
    // Layers collide with each other unless told otherwise; symmetric.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool GetLayerCollision(int layerA, int layerB) const;
    // Layers that `layer` collides with, one bit each.
    uint32_t LayerCollisionMask(int layer) const;

    // Advances the simulation by dt seconds in one step, then refreshes the contact and trigger events.
    void Step(float dt);
    // Number of steps taken so far.
    uint64_t StepCount() const;

    // ---- triangle meshes (shared by any number of mesh shapes)
    MeshId CreateMesh(const std::vector<Vector3>& vertices, const std::vector<int>& indices);
    // Fails while a shape still uses the mesh.
    void DestroyMesh(MeshId mesh);
    bool IsValid(MeshId mesh) const;

    // The checks CreateBody, AddShape and CreateCharacterJoint make of a description's own values (not
    // of handles, meshes or the world's state), for readers that refuse content before it is simulated.
    // They throw std::invalid_argument as those calls do.
    static void CheckBody(const BodyDesc& desc);
    static void CheckShape(const ShapeDesc& desc);
    static void CheckJointLimits(float lowTwist, float highTwist, float swing1, float swing2);

    // ---- bodies
    BodyId CreateBody(const BodyDesc& desc);
    // Also destroys the body's shapes and the joints attached to it.
    void DestroyBody(BodyId body);
    bool IsValid(BodyId body) const;
    const BodyDesc& GetBodyDesc(BodyId body) const;  // the settings as last set (pose as created)

    void SetBodyType(BodyId body, BodyType type);
    void SetMass(BodyId body, float mass);
    void SetDrag(BodyId body, float drag);
    void SetAngularDrag(BodyId body, float angularDrag);
    void SetUseGravity(BodyId body, bool useGravity);
    void SetConstraints(BodyId body, uint32_t constraints);
    void SetInterpolate(BodyId body, bool interpolate);
    void SetBodyUserData(BodyId body, uint64_t userData);

    // Pose of the body's own frame (not its centre of mass).
    Vector3 Position(BodyId body) const;
    Quaternion Rotation(BodyId body) const;
    // Moves the body there at once, keeping its velocity (zero for kinematic bodies).
    void SetPose(BodyId body, const Vector3& position, const Quaternion& rotation);
    // Moves the body there during the next step. A kinematic body sweeps there with the matching
    // velocity and pushes what is in the way; a dynamic body is placed there.
    void MovePosition(BodyId body, const Vector3& position);
    void MoveRotation(BodyId body, const Quaternion& rotation);
    // A position or rotation move waits for the next step.
    bool HasPendingMove(BodyId body) const;
    void MovePose(BodyId body, const Vector3& position, const Quaternion& rotation);  // both at once
    // Brings the body to where its scene object now is: with `move` during the next step (MovePose),
    // otherwise at once (SetPose). A body with a move waiting that already stands there keeps the move.
    // `stepsNext`: the world steps right after this pass and nothing reads it in between. A kinematic
    // body taking part in the simulation then takes its move at once instead of in the step (one pass
    // over the bodies fewer); Bullet still derives the push velocity from the pose the body began the
    // step at, which a rebuild or a reshape before the step keeps.
    void FollowPose(BodyId body, const Vector3& position, const Quaternion& rotation, bool move,
                    bool stepsNext = false);
    // Pose blended between the two last steps (alpha 0 = previous, 1 = latest); the latest pose for
    // bodies without interpolation.
    void InterpolatedPose(BodyId body, float alpha, Vector3& position, Quaternion& rotation) const;
    Vector3 WorldCenterOfMass(BodyId body) const;

    Vector3 Velocity(BodyId body) const;
    void SetVelocity(BodyId body, const Vector3& v);
    Vector3 AngularVelocity(BodyId body) const;  // radians per second
    void SetAngularVelocity(BodyId body, const Vector3& w);

    // Forces act on dynamic bodies only; for others they do nothing.
    void AddForce(BodyId body, const Vector3& force, ForceMode mode = ForceMode::Force, Space space = Space::World);
    void AddTorque(BodyId body, const Vector3& torque, ForceMode mode = ForceMode::Force, Space space = Space::World);
    void AddForceAtPosition(BodyId body, const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
    // A push from `centre` towards the body's closest point, falling off linearly to nothing at `radius`
    // (no falloff when radius is 0). The centre is lowered by upwardsModifier for the direction, which
    // lifts bodies at the explosion's level.
    void AddExplosionForce(BodyId body, float strength, const Vector3& centre, float radius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
    // The point of the body's solid shapes nearest to `point` (the point itself when inside; the
    // centre of mass for a body without solid shapes).
    Vector3 ClosestPoint(BodyId body, const Vector3& point) const;

    bool IsSleeping(BodyId body) const;
    void WakeUp(BodyId body);
    void Sleep(BodyId body);

    // ---- shapes
    ShapeId AddShape(BodyId body, const ShapeDesc& desc);
    void RemoveShape(ShapeId shape);
    bool IsValid(ShapeId shape) const;
    // Replaces the whole description (pose, size, scale, layer, trigger flag...).
    void SetShape(ShapeId shape, const ShapeDesc& desc);
    const ShapeDesc& GetShape(ShapeId shape) const;
    void SetShapeScale(ShapeId shape, const Vector3& scale);
    void SetShapeLocalPose(ShapeId shape, const Vector3& center, const Quaternion& rotation);
    void SetShapeLayer(ShapeId shape, int layer);
    // A disabled shape stays attached but takes no part in anything.
    void SetShapeEnabled(ShapeId shape, bool enabled);
    bool IsShapeEnabled(ShapeId shape) const;
    BodyId ShapeBody(ShapeId shape) const;
    // The shape's world axis-aligned bounds.
    void ShapeBounds(ShapeId shape, Vector3& min, Vector3& max) const;

    // ---- joints
    JointId CreateCharacterJoint(const CharacterJointDesc& desc);
    void DestroyJoint(JointId joint);
    bool IsValid(JointId joint) const;
    const CharacterJointDesc& GetJoint(JointId joint) const;
    void SetJointAnchor(JointId joint, const Vector3& anchor);
    void SetJointConnectedAnchor(JointId joint, const Vector3& connectedAnchor);
    void SetJointLimits(JointId joint, float lowTwist, float highTwist, float swing1, float swing2);
    // Re-targets the joint (an invalid body connects it to the world).
    void SetJointConnectedBody(JointId joint, BodyId connectedBody);

    // ---- queries (see the state after the last step and any changes made since)
    // Nearest hit along dir (need not be unit) within maxDistance on the layers in layerMask.
    bool Raycast(const Vector3& origin, const Vector3& dir, float maxDistance, uint32_t layerMask, RayHit& hit,
                 QueryTriggers triggers = QueryTriggers::Collide) const;
    // Every hit, nearest first, up to capacity; returns how many were written.
    int RaycastAll(const Vector3& origin, const Vector3& dir, float maxDistance, uint32_t layerMask, RayHit* hits,
                   int capacity, QueryTriggers triggers = QueryTriggers::Collide) const;
    // Shapes touching the sphere, ordered by handle, up to capacity; returns how many were written.
    int OverlapSphere(const Vector3& centre, float radius, uint32_t layerMask, ShapeId* shapes, int capacity,
                      QueryTriggers triggers = QueryTriggers::Collide) const;

    // ---- events of the last step
    // A pair of sleeping bodies keeps touching without stay events; it reports again once either wakes.
    // A pair that ends because a shape was removed, disabled or its body destroyed ends without an exit.
    const std::vector<ContactEvent>& ContactEvents() const;
    const std::vector<ContactPoint>& ContactPoints() const;
    const std::vector<TriggerEvent>& TriggerEvents() const;

private:
    std::unique_ptr<detail::WorldImpl> impl_;
};

}  // namespace platform::physics
