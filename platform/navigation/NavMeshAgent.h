#pragma once
#include <cstdint>

#include "platform/core/Vector3.h"
#include "platform/navigation/NavCrowd.h"
#include "platform/navigation/NavMeshPath.h"
#include "platform/scene/Behaviour.h"

namespace platform {

template <>
struct EnumNames<NavMeshPathStatus> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"PathComplete", "PathPartial", "PathInvalid"};
};

class NavigationSystem;

// Moves its object over the active scene's navigation mesh: paths to a destination, steers around
// other agents and walls, and writes the object's Transform once per physics step (see
// NavigationSystem for the order of things and for sharing motion with a Rigidbody).
//
// The agent joins the crowd while it is enabled and its object active; until then, and while there
// is no mesh, its requests fail and it reports no path, no velocity and not on the mesh.
//
// Settings may be changed at any time (through the setters or the reflected fields) and apply from
// the next step. Setting `destination` through the reflected field of an enabled agent is the same
// as SetDestination.
// Bad settings (a negative speed, a radius of 0...) throw std::invalid_argument naming the object.
class NavMeshAgent : public Behaviour {
    PLATFORM_REFLECT(NavMeshAgent, Behaviour)
public:
    NavMeshAgent() = default;
    // A copy keeps the settings and destination, not its place in a crowd.
    NavMeshAgent(const NavMeshAgent& o);
    ~NavMeshAgent() override;

    // ---- settings
    float speed() const { return speed_; }
    void SetSpeed(float value);
    float acceleration() const { return acceleration_; }
    void SetAcceleration(float value);
    // Degrees per second the object turns to face where it walks.
    float angularSpeed() const { return angularSpeed_; }
    void SetAngularSpeed(float value);
    float stoppingDistance() const { return stoppingDistance_; }
    void SetStoppingDistance(float value);
    float radius() const { return radius_; }
    void SetRadius(float value);
    float height() const { return height_; }
    void SetHeight(float value);
    // Height of the object's origin above the mesh surface.
    float baseOffset() const { return baseOffset_; }
    void SetBaseOffset(float value);
    // Refuses, when the template is read, settings the agent would throw on once it joins the crowd.
    void CheckAsset(AssetCheck& check) const override;
    bool autoBraking() const { return autoBraking_; }
    void SetAutoBraking(bool value) { autoBraking_ = value; }
    bool isStopped() const { return isStopped_; }
    void SetIsStopped(bool value) { isStopped_ = value; }
    // Whether the agent writes its object's position / rotation (off: game code places the object
    // itself; the agent still moves in the crowd).
    bool updatePosition() const { return updatePosition_; }
    void SetUpdatePosition(bool value) { updatePosition_ = value; }
    bool updateRotation() const { return updateRotation_; }
    void SetUpdateRotation(bool value) { updateRotation_ = value; }

    // ---- movement
    // The destination last requested.
    Vector3 destination() const { return destination_; }
    // Plans a path to the mesh point nearest `target` (searched during the next step: pathPending
    // until then). False when the agent is not on a mesh or no mesh point is near the target.
    bool SetDestination(const Vector3& target);
    // Follows a path computed by CalculatePath (here or on NavMesh) at once. False for an invalid
    // path, one of another mesh, or an agent not on a mesh.
    bool SetPath(const NavMeshPath& path);
    // Drops the path; the agent brakes to a stop.
    void ResetPath();
    // Moves the agent and its object to the mesh point nearest `position` and drops the path. False,
    // with nothing moved, when no mesh point is near.
    bool Warp(const Vector3& position);
    // A path from the agent's position to `target` on the active mesh, not followed.
    bool CalculatePath(const Vector3& target, NavMeshPath& path) const;

    // ---- state
    float remainingDistance() const;
    Vector3 velocity() const;
    // The next corner of the path (the object's position without a path).
    Vector3 steeringTarget() const;
    bool pathPending() const;
    bool isOnNavMesh() const;
    bool hasPath() const;
    NavMeshPathStatus pathStatus() const;
    // While the agent is on the mesh and places its object, the height of the mesh surface it stands
    // on (its object stands baseOffset above it); false otherwise.
    bool GroundHeight(float& height) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationSystem;
    NavAgentParams Params() const;
    // The agent's crowd and id, when it has one.
    NavCrowd* Crowd() const;
    Vector3 FootPosition() const;  // the object's position lowered by baseOffset

    Vector3 destination_;
    float speed_ = 3.5f;
    float acceleration_ = 8.0f;
    float angularSpeed_ = 120.0f;
    float stoppingDistance_ = 0.0f;
    float radius_ = 0.35f;
    float height_ = 2.0f;
    float baseOffset_ = 0.0f;
    bool autoBraking_ = true;
    bool isStopped_ = false;
    bool updatePosition_ = true;
    bool updateRotation_ = true;

    NavigationSystem* system_ = nullptr;  // set while registered
    NavAgentId id_;                       // set while in the system's crowd
    Vector3 requested_;                   // the destination the crowd was last asked for
    bool goingSomewhere_ = false;         // a destination or path was set and not reset since
    std::uint32_t seenChange_ = 0;        // the transform's change count after the agent last wrote it
    bool driving_ = false;
    bool warnedOffMesh_ = false;
};

}  // namespace platform
